#include "module/graphing.h"

#include <dlfcn.h>
#include <pthread.h>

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

class graph_turn {
  public:
    graph_turn() : locked(graphs_take_turns)
    {
        if (locked) {
            pthread_mutex_lock(&graph_lock);
        }
    }
    ~graph_turn()
    {
        if (locked) {
            pthread_mutex_unlock(&graph_lock);
        }
    }
    graph_turn(const graph_turn &) = delete;
    graph_turn &operator=(const graph_turn &) = delete;

  private:
    const bool locked;
};

} // namespace

void graphing_startup()
{
    graphs_take_turns = !librrd_loaded_at_least(1, 8);
}

bool graphing_in_parallel()
{
    return !graphs_take_turns;
}

int library_graph(int argc, librrd_argv argv, char ***print, int *width, int *height)
{
    fonts_ready();
    double ymin = 0;
    double ymax = 0;
    graph_turn turn;
    return rrd_graph(argc, argv, print, width, height, nullptr, &ymin, &ymax);
}

rrd_info_t *library_graph_v(int argc, librrd_argv argv)
{
    fonts_ready();
    graph_turn turn;
    return rrd_graph_v(argc, argv);
}
