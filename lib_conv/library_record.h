// The library record: what reading a method library fills and writing a PC
// library reads. The library conversion window owns one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lib_conv {

inline constexpr int kLibrarySlots = 150;  // slot 0 is never used

struct LibraryRecord {
  std::string LibraryPath;  // the picked lib8261.ini
  std::array<std::string, kLibrarySlots> CompoundNames;
  std::array<float, kLibrarySlots> ValuesA{};  // line 2 of a section
  std::array<float, kLibrarySlots> ValuesB{};  // line 3
  std::array<float, kLibrarySlots> ValuesC{};  // line 7
  std::array<std::uint8_t, kLibrarySlots> SurrogateFlags{};
  std::string LineText;  // scratch: the value line being converted
  std::string PathWork;  // scratch of the default-name step
  std::int32_t CompoundCount = 0;  // slots 1 to CompoundCount - 1 are written
  std::uint8_t LibrarySelected = 0;
  // The default output name derived from LibraryPath; offered as the save
  // dialog's preset name. LibraryPath itself is left as picked.
  std::string DefaultLibraryName;
};

}  // namespace lib_conv
