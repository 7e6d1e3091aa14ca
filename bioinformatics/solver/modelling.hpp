// A small mixed-integer modelling layer: shared handles over variables,
// linear expressions, rows, an objective and one model, solved in-process by
// CBC (cbc_solver.cpp) and written as LP text (lp_writer.cpp).
//
// Every handle type is a shared handle: copying it (by value, into a graph
// property or a vector) refers to the same object. Nothing is ever released
// explicitly; objects live as long as some handle or model refers to them.
//
// The layer knows nothing of the application: it only keeps the order in
// which rows were added to a model and the order in which variables
// entered it (a variable enters with the first added row or objective that
// uses it; one made as a column of the model's objective enters when made).
#pragma once

#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace mip {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Common part of everything that can be added to a model: a process-wide
// unique id (in creation order) and an optional name.
// (Handles keep the concrete type's deleter, so no virtual destructor.)
struct ExtractableData {
  long id = 0;
  std::string name;
  bool named = false;
};

struct VarData : ExtractableData {
  bool integer = false;
  double lb = 0.0;
  double ub = 1.0;
};

struct Term {
  std::shared_ptr<VarData> var;
  double coef;
};

// A sparse linear map: terms keep the order in which each variable first
// appeared; adding a variable again adds to its coefficient. Short maps find
// a variable by scanning; the index is built only once a map grows long.
struct LinearData {
  std::vector<Term> terms;
  double constant = 0.0;

  LinearData() = default;
  LinearData(const LinearData& other) : terms(other.terms), constant(other.constant) {}
  LinearData(LinearData&&) = default;
  LinearData& operator=(const LinearData& other);
  LinearData& operator=(LinearData&&) = default;

  void add(std::shared_ptr<VarData> var, double coef);
  void add(const LinearData& other, double factor);

 private:
  // Index of each variable's term, built once the map grows long.
  std::unique_ptr<std::unordered_map<const VarData*, std::size_t>> position_;
};

using RowTerms = std::vector<Term>;

// lb <= sum of terms <= ub (rows made with <= have lb = -infinity).
struct RowData : ExtractableData {
  RowTerms terms;
  double lb = -infinity;
  double ub = infinity;
};

// Its term list only grows: a variable made as a column of the objective
// adds a term, and nothing removes one.
struct ObjectiveData : ExtractableData {
  bool maximize = false;
  LinearData linear;
};

// The column of each variable of one model, by the variable's id: a hash
// map, so its size and time follow the model's own columns, not the largest
// id the process has issued.
class ColumnIndex {
 public:
  // The column held for `id`, or -1.
  int find(long id) const {
    const auto it = by_id_.find(id);
    return it == by_id_.end() ? -1 : it->second;
  }
  // The column held for `id`; holds `column` (the number of columns so
  // far) for it first if it has none.
  int insert(long id, int column) { return by_id_.emplace(id, column).first->second; }
  // Bytes of the map's buckets and nodes, less the heap's own overhead.
  std::size_t bytes() const;

 private:
  std::unordered_map<long, int> by_id_;
};

// A model alone knows which of the variables are its columns, so a variable
// may be a column of several models, each with its own position.
struct ModelData {
  std::vector<std::shared_ptr<VarData>> columns;
  std::vector<std::shared_ptr<RowData>> rows;
  std::shared_ptr<ObjectiveData> objective;
  // The column of each of its variables; one lookup per row term added.
  ColumnIndex column_index;
  // The column of every row term, row after row: the export and the solve
  // read these rather than look each term up.
  std::vector<int> term_columns;
  // Leading terms of the objective whose variables have entered.
  std::size_t objective_terms_entered = 0;

  // Gives the variable the next column unless it has one already; returns
  // its column.
  int enter(const std::shared_ptr<VarData>& var);
  // Enters the variables made as columns of the objective since the last
  // call, as if each had entered when it was made; every addition, export
  // and solve calls it first.
  void catch_up();
  // -1 when the variable is not in this model.
  int column_of(const VarData& var) const;
};

// Raised by the layer: an export that cannot write its file, a misuse.
class solver_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mip

// Ids are process-wide, so an environment holds nothing: every parameter of
// type IloEnv in this layer is accepted and ignored.
class IloEnv {
 public:
  long newId() const;
};

// A handle holds one pointer to the shared object; the derived handles know
// its concrete type.
class IloExtractable {
 public:
  bool isEmpty() const { return data_ == nullptr; }
  long getId() const;
  void setName(const char* name);
  // Null when the object carries no name.
  const char* getName() const;

 protected:
  IloExtractable() = default;
  explicit IloExtractable(std::shared_ptr<mip::ExtractableData> data) : data_(std::move(data)) {}
  // The object as its concrete type; throws solver_error on an empty handle.
  template <class Data>
  std::shared_ptr<Data> shared(const char* what) const {
    if (data_ == nullptr) throw mip::solver_error(std::string("empty handle used: ") + what);
    return std::static_pointer_cast<Data>(data_);
  }

  std::shared_ptr<mip::ExtractableData> data_;
};

class IloObjective;

// The column-wise form of a new variable: the objective it enters and its
// coefficient there, as IloObjective::operator() gives it.
struct IloAddValueToObj {
  std::shared_ptr<mip::ObjectiveData> objective;
  double coef;
};

class IloNumVar : public IloExtractable {
 public:
  enum Type { Float, Bool };

  IloNumVar() = default;  // empty handle
  IloNumVar(IloEnv env, double lb, double ub, Type type, const char* name = nullptr);
  IloNumVar(const IloAddValueToObj& column, double lb, double ub, Type type,
            const char* name = nullptr);

  double getLB() const;
  double getUB() const;
  Type getType() const;
  std::shared_ptr<mip::VarData> impl() const;
};

class IloNumVarArray {
 public:
  // Holds `size` empty handles to begin with.
  IloNumVarArray(IloEnv env, int size = 0);
  void add(const IloNumVar& var);
  int getSize() const;
  IloNumVar operator[](int i) const;

 private:
  std::shared_ptr<std::vector<IloNumVar>> items_;
};

class IloExpr {
 public:
  IloExpr(IloEnv env, double constant = 0.0);
  IloExpr(const IloNumVar& var);  // NOLINT: a variable is an expression
  IloExpr& operator+=(const IloNumVar& var);
  IloExpr& operator+=(const IloExpr& expr);
  const mip::LinearData& linear() const { return *impl_; }

 private:
  IloExpr();
  std::shared_ptr<mip::LinearData> impl_;
  friend IloExpr operator+(const IloExpr&, const IloExpr&);
  friend IloExpr operator*(double, const IloNumVar&);
};

IloExpr operator+(const IloExpr& a, const IloExpr& b);
IloExpr operator*(double coef, const IloNumVar& var);

class IloConstraint : public IloExtractable {
 public:
  IloConstraint() = default;  // empty handle
  explicit IloConstraint(std::shared_ptr<mip::RowData> row) : IloExtractable(std::move(row)) {}
  std::shared_ptr<mip::RowData> impl() const;
};

// Rows: the right-hand side is moved to the left, so a <= b is a - b <= 0
// and a <= 1 keeps 1 as its upper bound. Terms of the left side come first.
IloConstraint operator<=(const IloExpr& lhs, double rhs);
IloConstraint operator<=(const IloExpr& lhs, const IloExpr& rhs);

class IloObjective : public IloExtractable {
 public:
  enum Sense { Minimize, Maximize };

  IloObjective(IloEnv env, double constant = 0.0, Sense sense = Minimize,
               const char* name = nullptr);
  IloAddValueToObj operator()(double coef = 1.0) const;
  std::shared_ptr<mip::ObjectiveData> impl() const;
};

// Rows are kept in the order added; a row added twice is held twice. A
// model holds one objective: adding another replaces it.
class IloModel {
 public:
  explicit IloModel(IloEnv env);
  IloConstraint add(const IloConstraint& row);
  IloObjective add(const IloObjective& objective);
  // Up to date with the variables made as columns of its objective.
  const mip::ModelData& data() const;
  const std::shared_ptr<mip::ModelData>& impl() const { return impl_; }

 private:
  std::shared_ptr<mip::ModelData> impl_;
};

struct IloAlgorithm {
  enum Status { Unknown, Feasible, Optimal, Infeasible, Unbounded, InfeasibleOrUnbounded, Error };
};

// Prints "Unknown", "Feasible", "Optimal", "Infeasible", "Unbounded",
// "Infeasible or Unbounded" or "Error".
std::ostream& operator<<(std::ostream& out, IloAlgorithm::Status status);

namespace mip {
struct SolverData;
}

// The solver object on one model. It reads the model when it solves or
// exports, so every addition made to the model after it was created counts.
class IloCplex {
 public:
  enum IntParam { RootAlg, VarSel, DiveType };
  enum NumParam { WorkMem, EpGap };

  explicit IloCplex(IloModel model);

  void setParam(IntParam param, int value);
  // WorkMem is kept but changes nothing: CBC has no such limit.
  void setParam(NumParam param, double value);
  void setPriority(const IloNumVar& var, double priority);
  // Writes the model in LP text format; throws mip::solver_error naming the
  // path when the file cannot be written.
  void exportModel(const char* path) const;
  // False when no solution can be read.
  bool solve();
  IloAlgorithm::Status getStatus() const;
  double getObjValue() const;
  double getValue(const IloNumVar& var) const;

  const mip::SolverData& data() const { return *impl_; }

 private:
  std::shared_ptr<mip::SolverData> impl_;
};
