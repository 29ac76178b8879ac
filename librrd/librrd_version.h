// SPDX-License-Identifier: MIT
// Reading librrd's version text (rrd_strversion's): no call into librrd or the engine, so
// that a test can give it any text.
#pragma once

// Whether the release a version text names is major.minor or later. A text that does not
// begin with "MAJOR.MINOR" (a null one too) counts as older, so what older releases need
// stays in force.
bool librrd_version_at_least(const char *text, long major, long minor);

// Whether graphs must take turns behind one lock in the process on the librrd of that
// version text: before 1.8.0, where every thread draws with the same font map.
bool librrd_graphs_take_turns(const char *text);
