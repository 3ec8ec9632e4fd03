#pragma once

// A design planned through CutBuilder::Build: a document made current with
// the default optimisation settings, layers and shapes the test keeps, and
// recorders for the builder's progress and questions.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"

#include <memory>
#include <vector>

struct PlanJob
{
    PlanJob()
    {
        UseDefaultOptimisation(project.uiPrefs);
        SetCurrentProject(&project);
        builder.progress = &progress;
        builder.prompter = &prompter;
    }
    ~PlanJob() { SetCurrentProject(nullptr); }

    CutSetting* Layer(qint32 priority, const QList<CutType>& types = {CutType_Line})
    {
        layers.push_back(MakeLayer(priority, types));
        return layers.back().get();
    }
    // A design shape to plan; the job owns it.
    template <typename T> T* Add(T* shape)
    {
        shapes.emplace_back(shape);
        list.append(shape);
        return shape;
    }
    void Build(const Point2& start = Point2(), Protocol* driver = nullptr)
    {
        Protocol_Dummy dummy;
        builder.Build(list, start, driver ? driver : &dummy, XForm::Identity);
    }
    // The design shapes the output entries were made from, in output order.
    QList<Shape*> Sources() const
    {
        QList<Shape*> sources;
        for (const Shape* entry : builder.output)
            sources.append(builder.sourceOf.value(entry));
        return sources;
    }

    Project project;
    std::vector<std::unique_ptr<CutSetting>> layers;
    std::vector<std::unique_ptr<Shape>> shapes;
    QList<Shape*> list;
    RecordingProgress progress;
    ScriptedPrompter prompter;
    CutBuilder builder;
};
