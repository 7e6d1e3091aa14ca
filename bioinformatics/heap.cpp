// The heap's settings, read by jemalloc when the program starts. A run makes
// millions of small long-lived objects (graph lists, names, the model);
// backing the heap with transparent huge pages halves the time of the
// program's own stages, most of which otherwise goes to page faults.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
