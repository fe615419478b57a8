// Between matio's variables and the runtime's values; shared by the
// MAT-file reading and writing code, not part of the runtime's interface.

#ifndef OROVELA_LAUNCHER_RUNTIME_MATVAR_CONVERT_H_
#define OROVELA_LAUNCHER_RUNTIME_MATVAR_CONVERT_H_

#include <matio.h>

#include <memory>
#include <string>

#include "runtime.h"

namespace rt {

struct ForeignData {
  explicit ForeignData(matvar_t* v) : var(v) {}
  ~ForeignData() { Mat_VarFree(var); }
  ForeignData(const ForeignData&) = delete;
  ForeignData& operator=(const ForeignData&) = delete;
  matvar_t* var;
};

namespace detail {

struct ClassInfo {
  matio_classes cls;
  matio_types type;
  NumericClass numeric;
};

inline constexpr ClassInfo kClasses[] = {
    {MAT_C_DOUBLE, MAT_T_DOUBLE, NumericClass::Double},
    {MAT_C_SINGLE, MAT_T_SINGLE, NumericClass::Single},
    {MAT_C_INT8, MAT_T_INT8, NumericClass::Int8},
    {MAT_C_UINT8, MAT_T_UINT8, NumericClass::UInt8},
    {MAT_C_INT16, MAT_T_INT16, NumericClass::Int16},
    {MAT_C_UINT16, MAT_T_UINT16, NumericClass::UInt16},
    {MAT_C_INT32, MAT_T_INT32, NumericClass::Int32},
    {MAT_C_UINT32, MAT_T_UINT32, NumericClass::UInt32},
    {MAT_C_INT64, MAT_T_INT64, NumericClass::Int64},
    {MAT_C_UINT64, MAT_T_UINT64, NumericClass::UInt64},
};

// Why a variable matio read cannot be kept: its data must be exactly what
// its class and dimensions call for, in every cell and field, or copying
// and writing it back would read past its buffers. "" when it is sound.
std::string whyUnsound(const matvar_t* v);

// The runtime value of a variable that whyUnsound() has passed. Variables
// the runtime does not model, or could not write back exactly (single
// precision, 64-bit integers, global ones, texts that are not valid UTF-16
// or UTF-8), are kept as matio read them, as Foreign values.
Value toValue(const matvar_t* v);

}  // namespace detail
}  // namespace rt

#endif  // OROVELA_LAUNCHER_RUNTIME_MATVAR_CONVERT_H_
