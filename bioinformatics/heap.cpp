// The heap's settings, read by jemalloc when the program starts.
//
// A run makes millions of small long-lived objects (graph lists, names, the
// model) and CBC then allocates and frees large arrays throughout the
// solve; most of that time would otherwise go to page faults. So the heap
// lies on transparent huge pages, and freed memory is kept for reuse rather
// than handed back to the system after a delay (the decay settings), since
// a batch run gives everything back when it ends.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,dirty_decay_ms:-1,muzzy_decay_ms:-1";
}
