// The knockout pairs of "ko" into sources and num_of_pairs.
#pragma once

#include <string>

#include "network/globals.hpp"

void read_knockouts(const std::string& file_name, int max_id);
