#pragma once
// Status codes of every component kind, their display texts, and the five status groups per kind
// that the mode logic and the supervision pass test against.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

std::string AppStatusText(std::uint8_t status);
std::string ProcStatusText(std::uint8_t status);
std::string VarSetStatusText(std::uint8_t status);
std::string EFStatusText(std::uint8_t status);
// Rule sets, scripts, mimic diagrams, tunes and any other kind.
std::string OtherStatusText(std::uint8_t status);
// "(3) Ok" for a defined code; "Состояние не определено" without the prefix otherwise.
std::string VarStatusText(std::uint8_t status);
// The display text of a status by the component's type code.
std::string ComponentStatusText(std::uint8_t componentType, std::uint8_t status);
// The code of a variable status name (Latin letters in any case, Cyrillic exactly); 0 otherwise.
std::uint8_t ParseVarStatus(std::string_view text);

bool IsVarStatusNormal(std::uint8_t status);
bool IsVarStatusHold(std::uint8_t status);
bool IsVarStatusFault(std::uint8_t status);
bool IsVarStatusShed(std::uint8_t status);
bool IsVarStatusOffReason(std::uint8_t status);

bool IsVarSetStatusNormal(std::uint8_t status);
bool IsVarSetStatusHold(std::uint8_t status);
bool IsVarSetStatusFault(std::uint8_t status);
bool IsVarSetStatusShed(std::uint8_t status);
bool IsVarSetStatusOffReason(std::uint8_t status);

bool IsEFStatusNormal(std::uint8_t status);
bool IsEFStatusHold(std::uint8_t status);
bool IsEFStatusFault(std::uint8_t status);
bool IsEFStatusShed(std::uint8_t status);
bool IsEFStatusOffReason(std::uint8_t status);

bool IsProcStatusNormal(std::uint8_t status);
bool IsProcStatusHold(std::uint8_t status);
bool IsProcStatusFault(std::uint8_t status);
bool IsProcStatusShed(std::uint8_t status);
bool IsProcStatusOffReason(std::uint8_t status);

bool IsAppStatusNormal(std::uint8_t status);
bool IsAppStatusHold(std::uint8_t status);
bool IsAppStatusFault(std::uint8_t status);
bool IsAppStatusShed(std::uint8_t status);
bool IsAppStatusOffReason(std::uint8_t status);

} // namespace zr
