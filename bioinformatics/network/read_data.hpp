// Reading the input directory: names.txt into the name table and the
// vertices, then "test", "directed", "undirected" and "ko".
#pragma once

#include <functional>
#include <string>

#include "network/globals.hpp"

// Reads the five input files named by argv[1] (a prefix: the file names are
// appended to it directly). Returns 0, or 1 when names.txt held more names
// than the table takes; no caller acts on it (the run goes on with what
// was read).
int read_data(char** argv, IloModel model);

// Looks a name up among records 0 .. max_id-1 of the sorted table; *out_mid
// receives the index probed last. The probe sequence decides which record is
// found when a name occurs twice.
bool find_name(protein_name_data* table, const std::string& protein_name, int max_id, int* out_mid);

// The same lookup, reporting the index of every record it compares, in order.
bool find_name(protein_name_data* table, const std::string& protein_name, int max_id, int* out_mid,
               const std::function<void(int)>& on_probe);

// Stable ascending sort of records 0 .. n-1 in byte order.
void sort_protein_names(protein_name_data* table, int n);
