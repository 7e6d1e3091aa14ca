// The test interactions: pairs of opposite arcs whose direction the solve decides.
#pragma once

#include <string>

#include "network/globals.hpp"

void read_test_interactions(IloModel model, const std::string& file_name, int max_id);
