// Handles, expressions and the model: everything but solving and writing.
#include "solver/modelling.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace mip {
namespace {

// Constant-initialised, so objects made during static initialisation of
// other files (a global objective) already get proper ids.
std::atomic<long> next_id{0};

// Up to this many terms a scan beats hashing a fresh map per expression.
constexpr std::size_t scan_limit = 16;

// Each object takes the next id from the shared counter. A null name leaves `named` false, so a
// null name stays distinct from an empty one.
template <class Data>
std::shared_ptr<Data> make_extractable(const char* name) {
  auto data = std::make_shared<Data>();
  data->id = next_id.fetch_add(1, std::memory_order_relaxed);
  if (name != nullptr) {
    data->name = name;
    data->named = true;
  }
  return data;
}

// Throws solver_error naming the operation whenever a handle holds no data.
void check(bool handle_set, const char* what) {
  if (!handle_set) throw solver_error(std::string("empty handle used: ") + what);
}

}  // namespace

// Only the terms and constant are copied. This object's own lookup map would index its old terms,
// so it is dropped; the next add on a long expression rebuilds it from `terms`.
LinearData& LinearData::operator=(const LinearData& other) {
  terms = other.terms;
  constant = other.constant;
  position_.reset();
  return *this;
}

// Keeps one term per variable: adding x with 2 and then x with 3 leaves a single term with
// coefficient 5. Below scan_limit (16) terms a linear scan finds the duplicate; from 16 on, a map
// from variable to term position is built once from the existing terms and kept in step.
void LinearData::add(std::shared_ptr<VarData> var, double coef) {
  check(var != nullptr, "variable in an expression");
  if (terms.size() < scan_limit) {
    for (Term& term : terms) {
      if (term.var == var) {
        term.coef += coef;
        return;
      }
    }
  } else {
    if (!position_) {
      position_ = std::make_unique<std::unordered_map<const VarData*, std::size_t>>();
      for (std::size_t i = 0; i < terms.size(); ++i) position_->emplace(terms[i].var.get(), i);
    }
    // A new variable is recorded at position terms.size(), which is exactly where the push_back
    // below places it.
    auto [it, inserted] = position_->emplace(var.get(), terms.size());
    if (!inserted) {
      terms[it->second].coef += coef;
      return;
    }
  }
  terms.push_back(Term{std::move(var), coef});
}

// Adds every term and the constant scaled by `factor`, so a factor of -1 subtracts `other`.
void LinearData::add(const LinearData& other, double factor) {
  for (const Term& term : other.terms) add(term.var, factor * term.coef);
  constant += factor * other.constant;
}

// An estimate, not a measurement: one pointer per bucket, plus a link pointer and the id/column
// pair for each entry.
std::size_t ColumnIndex::bytes() const {
  const std::size_t node = sizeof(void*) + sizeof(std::pair<const long, int>);
  return by_id_.bucket_count() * sizeof(void*) + by_id_.size() * node;
}

// The index returns the existing column when the id is already known. A result equal to the
// current column count means the variable is new, so it is appended. Columns therefore keep the
// order in which variables first appear.
int ModelData::enter(const std::shared_ptr<VarData>& var) {
  const int column = column_index.insert(var->id, static_cast<int>(columns.size()));
  if (column == static_cast<int>(columns.size())) columns.push_back(var);
  return column;
}

// Terms can reach the objective after it was added to the model, through IloAddValueToObj columns.
// The count of terms already entered makes each term enter only once, whenever the model is next
// touched.
void ModelData::catch_up() {
  if (!objective) return;
  const std::vector<Term>& terms = objective->linear.terms;
  for (; objective_terms_entered < terms.size(); ++objective_terms_entered) enter(terms[objective_terms_entered].var);
}

int ModelData::column_of(const VarData& var) const { return column_index.find(var.id); }

}  // namespace mip

long IloEnv::newId() const { return mip::next_id.fetch_add(1, std::memory_order_relaxed); }

long IloExtractable::getId() const {
  mip::check(data_ != nullptr, "getId");
  return data_->id;
}

// A null name clears the flag, so getName returns null again.
void IloExtractable::setName(const char* name) {
  mip::check(data_ != nullptr, "setName");
  data_->named = name != nullptr;
  data_->name = name != nullptr ? name : "";
}

const char* IloExtractable::getName() const {
  mip::check(data_ != nullptr, "getName");
  return data_->named ? data_->name.c_str() : nullptr;
}

// Only Bool gives an integer variable; every other type is continuous.
IloNumVar::IloNumVar(IloEnv, double lb, double ub, Type type, const char* name)
    : IloExtractable(mip::make_extractable<mip::VarData>(name)) {
  mip::VarData& var = static_cast<mip::VarData&>(*data_);
  var.lb = lb;
  var.ub = ub;
  var.integer = type == Bool;
}

// Builds the variable, then puts it into the objective's terms. The model only sees it at its next
// catch_up.
IloNumVar::IloNumVar(const IloAddValueToObj& column, double lb, double ub, Type type,
                     const char* name)
    : IloNumVar(IloEnv(), lb, ub, type, name) {
  mip::check(column.objective != nullptr, "objective of a column");
  column.objective->linear.add(impl(), column.coef);
}

double IloNumVar::getLB() const { return impl()->lb; }
double IloNumVar::getUB() const { return impl()->ub; }
IloNumVar::Type IloNumVar::getType() const { return impl()->integer ? Bool : Float; }
std::shared_ptr<mip::VarData> IloNumVar::impl() const { return shared<mip::VarData>("variable"); }

// The vector is shared, so copies of the array see each other's additions. Its first `size`
// entries are empty handles.
IloNumVarArray::IloNumVarArray(IloEnv, int size)
    : items_(std::make_shared<std::vector<IloNumVar>>(static_cast<std::size_t>(size))) {}

void IloNumVarArray::add(const IloNumVar& var) { items_->push_back(var); }
int IloNumVarArray::getSize() const { return static_cast<int>(items_->size()); }
// at() throws std::out_of_range for an index outside the array.
IloNumVar IloNumVarArray::operator[](int i) const { return items_->at(static_cast<std::size_t>(i)); }

IloExpr::IloExpr() : impl_(std::make_shared<mip::LinearData>()) {}

IloExpr::IloExpr(IloEnv, double constant) : IloExpr() { impl_->constant = constant; }

IloExpr::IloExpr(const IloNumVar& var) : IloExpr() { impl_->add(var.impl(), 1.0); }

IloExpr& IloExpr::operator+=(const IloNumVar& var) {
  impl_->add(var.impl(), 1.0);
  return *this;
}

// Adding an expression to itself would walk the same term vector that add appends to, so a copy is
// added instead. For example, e += e doubles every coefficient and the constant.
IloExpr& IloExpr::operator+=(const IloExpr& expr) {
  if (expr.impl_ == impl_) {
    const mip::LinearData copy = *expr.impl_;
    impl_->add(copy, 1.0);
  } else {
    impl_->add(*expr.impl_, 1.0);
  }
  return *this;
}

// Assigning from `a` copies its terms without its lookup map; the map is rebuilt if `b` makes the
// sum long.
IloExpr operator+(const IloExpr& a, const IloExpr& b) {
  IloExpr sum;
  *sum.impl_ = a.linear();
  sum.impl_->add(b.linear(), 1.0);
  return sum;
}

IloExpr operator*(double coef, const IloNumVar& var) {
  IloExpr product;
  product.impl_->add(var.impl(), coef);
  return product;
}

std::shared_ptr<mip::RowData> IloConstraint::impl() const { return shared<mip::RowData>("constraint"); }

namespace {

// Rows are made straight from the two sides, without an intermediate
// expression. Zero coefficients are dropped: a variable enters the model
// only with a row that really uses it.
IloConstraint make_row(const mip::LinearData& left, const mip::LinearData* right, double ub) {
  auto row = mip::make_extractable<mip::RowData>(nullptr);
  row->ub = ub;
  mip::RowTerms& terms = row->terms;
  // With no variable terms on the right, the row is just the nonzero terms of the left. Constants
  // are folded into `ub` by the caller.
  if (right == nullptr || right->terms.empty()) {
    terms.reserve(left.terms.size());
    for (const mip::Term& term : left.terms) {
      if (term.coef != 0.0) terms.push_back(term);
    }
    return IloConstraint(std::move(row));
  }
  // Past 16 terms in all, the subtraction uses LinearData::add and its hashing; smaller rows are
  // merged by a direct scan.
  if (left.terms.size() + right->terms.size() > mip::scan_limit) {
    mip::LinearData difference = left;
    difference.add(*right, -1.0);
    terms.assign(difference.terms.begin(), difference.terms.end());
  } else {
    terms.reserve(left.terms.size() + right->terms.size());
    terms.assign(left.terms.begin(), left.terms.end());
    for (const mip::Term& term : right->terms) {
      auto same = std::find_if(terms.begin(), terms.end(), [&](const mip::Term& t) { return t.var == term.var; });
      if (same != terms.end()) {
        same->coef -= term.coef;
      } else {
        terms.push_back(mip::Term{term.var, -term.coef});
      }
    }
  }
  // Removes terms that cancel as well as zero inputs. For example, 2x <= 2x + y keeps only -y.
  terms.erase(std::remove_if(terms.begin(), terms.end(), [](const mip::Term& t) { return t.coef == 0.0; }),
              terms.end());
  return IloConstraint(std::move(row));
}

}  // namespace

// The constant moves to the right-hand side: x + 3 <= 10 becomes the row x <= 7. The row's lower
// bound is left at its default.
IloConstraint operator<=(const IloExpr& lhs, double rhs) {
  return make_row(lhs.linear(), nullptr, rhs - lhs.linear().constant);
}

// All terms move to the left side: lhs - rhs <= rhs.constant - lhs.constant.
IloConstraint operator<=(const IloExpr& lhs, const IloExpr& rhs) {
  return make_row(lhs.linear(), &rhs.linear(), rhs.linear().constant - lhs.linear().constant);
}

IloObjective::IloObjective(IloEnv, double constant, Sense sense, const char* name)
    : IloExtractable(mip::make_extractable<mip::ObjectiveData>(name)) {
  mip::ObjectiveData& objective = static_cast<mip::ObjectiveData&>(*data_);
  objective.maximize = sense == Maximize;
  objective.linear.constant = constant;
}

std::shared_ptr<mip::ObjectiveData> IloObjective::impl() const { return shared<mip::ObjectiveData>("objective"); }

IloAddValueToObj IloObjective::operator()(double coef) const { return IloAddValueToObj{impl(), coef}; }

IloModel::IloModel(IloEnv) : impl_(std::make_shared<mip::ModelData>()) {}

// Catching up first gives the objective's variables their columns before the row's new ones.
// term_columns gets one entry per row term, in row order, which the LP writer walks row by row.
IloConstraint IloModel::add(const IloConstraint& row) {
  std::shared_ptr<mip::RowData> data = row.impl();
  impl_->catch_up();
  for (const mip::Term& term : data->terms) impl_->term_columns.push_back(impl_->enter(term.var));
  impl_->rows.push_back(std::move(data));
  return row;
}

// The first catch_up finishes entering the old objective's terms, and their columns stay. The
// counter is then reset so that every term of the new objective is entered.
IloObjective IloModel::add(const IloObjective& objective) {
  impl_->catch_up();
  impl_->objective = objective.impl();
  impl_->objective_terms_entered = 0;
  impl_->catch_up();
  return objective;
}

// Catches up so that terms added to the objective since the last change are in the columns.
const mip::ModelData& IloModel::data() const {
  impl_->catch_up();
  return *impl_;
}

// A value outside the listed enumerators prints as "Error".
std::ostream& operator<<(std::ostream& out, IloAlgorithm::Status status) {
  switch (status) {
    case IloAlgorithm::Unknown: return out << "Unknown";
    case IloAlgorithm::Feasible: return out << "Feasible";
    case IloAlgorithm::Optimal: return out << "Optimal";
    case IloAlgorithm::Infeasible: return out << "Infeasible";
    case IloAlgorithm::Unbounded: return out << "Unbounded";
    case IloAlgorithm::InfeasibleOrUnbounded: return out << "Infeasible or Unbounded";
    case IloAlgorithm::Error: return out << "Error";
  }
  return out << "Error";
}
