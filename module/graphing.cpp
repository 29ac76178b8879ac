// SPDX-License-Identifier: MIT
#include "module/graphing.h"

#include "librrd/librrd_version.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include "module/bailout_guard.h"
#include "module/lock_turn.h"

namespace {

// librrd's text layout (pango) loads the font configuration in a thread of its own and
// waits for it only once it lays out text. A graph that fails before that leaves the
// thread running, and a process that ends meanwhile can crash in it. Loading the
// configuration here first, once per process, leaves that thread little to do, so it is
// done long before the process ends.
void fonts_load()
{
    void *fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (fontconfig == nullptr) {
        return;
    }
    if (auto init = reinterpret_cast<int (*)()>(dlsym(fontconfig, "FcInit"))) {
        init();
    }
    dlclose(fontconfig);
}

void fonts_ready()
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, fonts_load);
}

// librrd before 1.8 draws with state that every thread shares (pango's font map and its
// caches): two graphs at once in one process crash in it, so there graphs take turns.
// librrd 1.8.0 gives each thread a font map of its own, and graphs run in parallel. Every
// other librrd call runs unlocked. Decided once, at start-up, before any request runs.
bool graphs_take_turns = true;
pthread_mutex_t graph_lock = PTHREAD_MUTEX_INITIALIZER;

// librrd's graph under the turn: librrd runs no script code, and should a bail-out come
// from it all the same, the turn is given back first, or every later graph of the process
// would wait for it for ever.
template <typename Draw> void graph_draw(Draw &&draw)
{
    lock_turn turn(graph_lock, graphs_take_turns);
    bailout_guard(draw, [&] { turn.release(); });
}

} // namespace

namespace {

// librrd does not always say so when it made no image: a cairo surface too large for an
// SVG fails without a message. A file image must be there afterwards; an image in memory
// ("-" to rrd_graph_v) must be in the list. The image rrd_graph writes for "-" goes to the
// process's standard output, which the module cannot see. Called only where librrd drew
// one: a picture of a script without LINE, AREA, TICK, HRULE, VRULE, STACK or GPRINT (PRINT
// results alone, say) is not drawn, and librrd and the rrdtool program count that a success.
bool image_made(const char *path, const rrd_info_t *list)
{
    bool made = true;
    if (strcmp(path, "-") == 0) {
        made = list == nullptr;
        for (const rrd_info_t *node = list; node != nullptr && !made; node = node->next) {
            made = node->key != nullptr && strcmp(node->key, "image") == 0;
        }
    } else if (path[0] != '\0') {
        made = access(path, F_OK) == 0;
    }
    if (!made && !rrd_test_error()) {
        rrd_set_error(const_cast<char *>("graph made no image: librrd gave no reason"));
    }
    return made;
}

} // namespace

void graphing_startup()
{
    graphs_take_turns = librrd_graphs_take_turns(rrd_strversion());
}

bool librrd_graph(int argc, char **argv, const char *path, bool data_image, librrd_list &texts, int *width,
                  int *height)
{
    fonts_ready();
    double ymin = 0;
    double ymax = 0;
    char **list = nullptr;
    int status = -1;
    graph_draw(
        [&] { status = rrd_graph(argc, librrd_args(argv), &list, width, height, nullptr, &ymin, &ymax); });
    if (status == -1) {
        return false; // what a failing call leaves in the list is not ours to release
    }
    texts.list = list;
    texts.count = 0;
    while (list != nullptr && list[texts.count] != nullptr) {
        ++texts.count;
    }
    // librrd gives the image's size once it has laid out a picture; data it writes to the
    // file before anything else.
    const bool drawn = *width != 0 || *height != 0 || data_image;
    return status == 0 && (strcmp(path, "-") == 0 || !drawn || image_made(path, nullptr));
}

bool librrd_graph_v(int argc, char **argv, const char *path, info_list_ptr &list)
{
    fonts_ready();
    graph_draw([&] { list.reset(rrd_graph_v(argc, librrd_args(argv))); });
    // librrd reports the graph's time span exactly when it goes on to draw the picture or
    // write the data, which it does not for a script with nothing to draw.
    bool drawn = false;
    for (const rrd_info_t *node = list.get(); node != nullptr && !drawn; node = node->next) {
        drawn = node->key != nullptr && strcmp(node->key, "graph_start") == 0;
    }
    return list && (!drawn || image_made(path, list.get()));
}
