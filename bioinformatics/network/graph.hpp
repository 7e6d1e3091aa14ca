// The interaction network type: its property tags, the properties stored in
// every vertex and arc, and the interior property-map types.
#pragma once

#include <string>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/properties.hpp>
#include <boost/property_map/property_map.hpp>

#include "solver/modelling.hpp"

// The system's own property tags, registered as vertex or edge kinds so that
// get(tag, graph) yields the interior map of the property.
enum vertex_second_name_t { vertex_second_name };
// Each tag is an enum of one value. The type picks the property inside the nested property lists
// below, and the value is what get() takes. A new tag needs its enum here, its install line below
// and a slot in a property list.
enum vertex_filtered_t { vertex_filtered };
enum edge_shortest_paths_counter_t { edge_shortest_paths_counter };
enum edge_confidence_t { edge_confidence };
enum edge_treshhold_t { edge_treshhold };
enum edge_in_shortest_t { edge_in_shortest };
enum edge_direction_t { edge_direction };
enum edge_hidden_t { edge_hidden };
enum edge_var_t { edge_var };
enum edge_constraint_t { edge_constraint };
enum edge_flow2_t { edge_flow2 };
enum edge_test_t { edge_test };
enum edge_orientation_round_t { edge_orientation_round };
enum edge_target_distances_t { edge_target_distances };
enum edge_ilp_improve_t { edge_ilp_improve };

namespace boost {
// Each line specialises boost::property_kind for its tag, which must happen inside namespace
// boost. property_map uses that kind to decide whether the tag is sought among the vertex or the
// edge properties.
BOOST_INSTALL_PROPERTY(vertex, second_name);
BOOST_INSTALL_PROPERTY(vertex, filtered);
BOOST_INSTALL_PROPERTY(edge, shortest_paths_counter);
BOOST_INSTALL_PROPERTY(edge, confidence);
BOOST_INSTALL_PROPERTY(edge, treshhold);
BOOST_INSTALL_PROPERTY(edge, in_shortest);
BOOST_INSTALL_PROPERTY(edge, direction);
BOOST_INSTALL_PROPERTY(edge, hidden);
BOOST_INSTALL_PROPERTY(edge, var);
BOOST_INSTALL_PROPERTY(edge, constraint);
BOOST_INSTALL_PROPERTY(edge, flow2);
BOOST_INSTALL_PROPERTY(edge, test);
BOOST_INSTALL_PROPERTY(edge, orientation_round);
BOOST_INSTALL_PROPERTY(edge, target_distances);
BOOST_INSTALL_PROPERTY(edge, ilp_improve);
}  // namespace boost

// Vertex properties, in declaration order.
typedef boost::property<boost::vertex_name_t, std::string,
        boost::property<vertex_second_name_t, std::string,
        boost::property<boost::vertex_distance_t, int,
        boost::property<boost::vertex_index_t, int,
        boost::property<vertex_filtered_t, bool,
        boost::property<boost::vertex_discover_time_t, unsigned long,
        boost::property<boost::vertex_color_t, boost::default_color_type>>>>>>>
    vertex_properties;

// Edge properties, in declaration order.
typedef boost::property<boost::edge_weight_t, int,
        boost::property<edge_confidence_t, double,
        boost::property<edge_treshhold_t, double,
        boost::property<edge_shortest_paths_counter_t, int,
        boost::property<edge_in_shortest_t, bool,
        boost::property<edge_var_t, IloNumVar,
        boost::property<edge_constraint_t, IloConstraint,
        boost::property<edge_flow2_t, IloNumVar,
        boost::property<boost::edge_flow_t, IloNumVar,
        boost::property<edge_direction_t, int,
        boost::property<edge_hidden_t, int,
        boost::property<edge_test_t, int,
        boost::property<edge_orientation_round_t, int,
        boost::property<edge_target_distances_t, int,
        boost::property<boost::edge_index_t, int,
        boost::property<edge_ilp_improve_t, bool>>>>>>>>>>>>>>>>
    edge_properties;

// List storage keeps insertion order everywhere and keeps handles valid while
// arcs are removed; parallel arcs are allowed.
typedef boost::adjacency_list<boost::listS, boost::listS, boost::bidirectionalS,
                              vertex_properties, edge_properties, boost::no_property,
                              boost::listS>
    bidirected_basic_graph;

// With listS vertex storage a vertex descriptor is a pointer to the stored vertex. So the null
// pointer can stand for no vertex, as in arc_index's empty slots and protein_name_data, and a
// descriptor stays valid while other vertices or arcs are removed.
typedef boost::graph_traits<bidirected_basic_graph>::vertex_descriptor vertex_descriptor;
// An edge descriptor holds its two ends and a pointer to the arc's stored properties, so property
// maps read through it without searching an out-edge list.
typedef boost::graph_traits<bidirected_basic_graph>::edge_descriptor edge_descriptor;
typedef boost::graph_traits<bidirected_basic_graph>::vertex_iterator vertex_iterator;
typedef boost::graph_traits<bidirected_basic_graph>::edge_iterator edge_iterator;

// property_map<...>::type is the mutable map; get on a const graph yields const_type instead. So
// the globals of these types must be taken from non-const graphs.
template <typename Tag>
using interior_map_t = typename boost::property_map<bidirected_basic_graph, Tag>::type;

typedef interior_map_t<boost::vertex_name_t> names_map_t;
// One vertex map type serves both distances_map on bi_graph and comp_distances_map on comp_graph.
typedef interior_map_t<boost::vertex_distance_t> distance_t;
// Here vertex_index is a stored int, not the vertex's position. This type also indexes IsoMap, so
// its values must lie below the vertex count for that map.
typedef interior_map_t<boost::vertex_index_t> vertex_myindex_map_t;
typedef interior_map_t<edge_confidence_t> confidence_map_t;
typedef interior_map_t<edge_ilp_improve_t> ilp_improve_map_t;
typedef interior_map_t<boost::edge_index_t> myindex_map_t;
typedef interior_map_t<edge_shortest_paths_counter_t> shortest_paths_counter_map_t;
typedef interior_map_t<edge_in_shortest_t> in_shortest_map_t;
typedef interior_map_t<edge_var_t> vars_map_t;
typedef interior_map_t<edge_constraint_t> constraints_map_t;
typedef interior_map_t<edge_flow2_t> flow2s_map_t;
typedef interior_map_t<edge_direction_t> directions_map_t;
typedef interior_map_t<edge_test_t> test_map_t;
// hidden is an int per arc like test. graphviz_output's edge writer colours an arc blue when its
// hidden value is non-zero.
typedef interior_map_t<edge_hidden_t> hidden_map_t;
// The int weight stored in each arc, the first of the edge properties.
typedef interior_map_t<boost::edge_weight_t> weight_map_t;
