#pragma once

// Qt converts and grabs large images on its own thread pool and orders the
// result with locks a thread-sanitizer build cannot see (Qt is not built with
// the sanitizer). A test that reads such an image pixel by pixel does it
// inside this scope: in that build its reads go unchecked, which would
// otherwise report each pixel and take the test past any time limit. Nothing
// in other builds.

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);

class QtImageReads
{
public:
    QtImageReads() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
    ~QtImageReads() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
    QtImageReads(const QtImageReads&) = delete;
    QtImageReads& operator=(const QtImageReads&) = delete;
};
#else
class QtImageReads
{
public:
    QtImageReads() {}
    QtImageReads(const QtImageReads&) = delete;
    QtImageReads& operator=(const QtImageReads&) = delete;
};
#endif
