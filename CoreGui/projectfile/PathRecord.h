#pragma once

class PathShape;
class QXmlStreamReader;

// One "V" element of a kwrk path: its vertex is appended; missing handle
// values take (1, 0), values that are not finite numbers give 0.
void ReadVertexElement(QXmlStreamReader& xml, PathShape& path);
// One "P" element: appends the primitive and answers true when both indices
// are given and lie within the vertices read so far; otherwise nothing.
bool ReadPrimElement(QXmlStreamReader& xml, PathShape& path);
