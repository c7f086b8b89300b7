/*
 * Builds benchmark input in memory: quantitation reports as text, and method libraries as INI-like
 * sections. A caller that wants a report of some size turns it into a row count first, then passes
 * that count with its own generator. The generator is taken by reference and advances with each
 * row, so successive reports differ while a fixed seed repeats the same series. Libraries use no
 * randomness and depend on the section count alone.
 */
#include "bench/report_generator.h"

#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// Reports and libraries both pick from this table, so adding, removing or reordering names changes
// the output for a given seed.
constexpr const char* kNames[] = {
    "Dichlorodifluoromethane", "Chloromethane", "Vinyl chloride", "Bromomethane", "Chloroethane",
    "Trichlorofluoromethane", "1,1-Dichloroethene", "Methylene chloride", "Methyl tert-butyl ether",
    "Benzene", "Toluene", "Ethylbenzene", "m,p-Xylene", "o-Xylene", "Styrene", "Bromoform",
    "Isopropylbenzene", "1,2,4-Trimethylbenzene", "Naphthalene", "Fluorobenzene (IS)",
};
constexpr std::size_t kHeaderBytes = 900;
constexpr std::size_t kRowBytes = 86;

// Text already at or past the column comes back whole, never cut.
std::string Pad(std::string text, std::size_t column) {
  if (text.size() < column) text.append(column - text.size(), ' ');
  return text;
}

}  // namespace

// Integer division rounds down: 2048 bytes give (2048 - 900) / 86 = 13 rows.
int RowsForSize(std::size_t bytes) {
  return bytes <= kHeaderBytes ? 1 : static_cast<int>((bytes - kHeaderBytes) / kRowBytes);
}

std::string MakeReport(int rows, std::mt19937& random) {
  std::uniform_int_distribution<int> name(0, static_cast<int>(std::size(kNames)) - 1);
  std::uniform_int_distribution<int> response(100, 9999999);
  std::uniform_int_distribution<int> centi(100, 3000);
  std::string report;
  report.reserve(kHeaderBytes + static_cast<std::size_t>(rows) * kRowBytes);
  auto add = [&](const std::string& line) {
    report.append(line);
    report.append("\r\n");
  };
  add("                       Quantitation Report   (QT Reviewed)");
  add("");
  add(Pad("  Data File : C:\\HPCHEM\\1\\DATA\\0309A\\A0309001.D", 60) + "Vial: 1");
  add(Pad("  Acq On    :  9 Mar 2006  10:15", 60) + "Operator: JS");
  add(Pad("  Sample    : CCV 20 PPB", 60) + "Multiplr: 1.00");
  add("  Misc      : 8260 WATER 5ML");
  add(Pad("  MS Integration Params: RTEINT.P", 60));
  add("");
  add("  Quant Time: Mar 09 11:02 2006   Quant Results File: A8260.RES");
  add("");
  add("  Quant Method : C:\\HPCHEM\\1\\METHODS\\A8260.M (RTE Integrator)");
  add("  Title        : VOLATILE ORGANICS BY EPA METHOD 8260B");
  add("  Last Update  : Thu Mar 09 09:41:12 2006");
  add("  Response via : Initial Calibration");
  add("");
  add("  Compound                               R.T. QIon  Response  Conc Unit  Dev(Min)");
  add("  -------------------------------------------------------------------------------");
  add("");
  for (int n = 1; n <= rows; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d", n);
    std::string line = number;
    line.append(") ");
    line.append(kNames[name(random)]);
    // The number and ") " take 8 characters and the longest name 23, so up to row 999999 the next
    // field starts at the same column.
    line = Pad(line, 35);
    // Hundredths of a minute keep the time in integers: 1234 prints as 12.34, and the
    // concentration derived from it, 1234 / 50.0, as 24.68.
    const int rt = centi(random);
    char fields[64];
    std::snprintf(fields, sizeof fields, "%d.%02d   %3d   %7d%s   %6.2f ug/L   %4.2f", rt / 100, rt % 100,
                  40 + n % 150, response(random), n % 7 == 0 ? "m" : " ", rt / 50.0, (n % 10) / 100.0);
    line.append(fields);
    add(line);
  }
  add("-------------------------------------------------------------------------------");
  add("(#) = qualifier out of range (m) = manual integration (+) = signals summed");
  return report;
}

std::string MakeLibrary(int sections) {
  std::string library = "[Library]\nfile=lib8261.ini\nversion=2\n";
  auto line = [&](std::string_view key, const std::string& value) {
    library.append(key);
    library.append(value);
    library.append("\n");
  };
  // Values cycle with k: section 31 gets rt 1.31 and amt 31.5. Names start at the table's second
  // entry and reach the first at section 20.
  for (int k = 1; k <= sections; ++k) {
    // The key's opening bracket is closed by the value, giving "[c1]".
    line("[c", std::to_string(k) + "]");
    line("name=", kNames[static_cast<std::size_t>(k) % std::size(kNames)]);
    line("rt=", std::to_string(k % 30) + "." + std::to_string(k % 100));
    line("amt=", std::to_string(k % 50) + ".5");
    line("unit=", "ug/L");
    line("qion=", std::to_string(40 + k));
    line("type=     ", k % 9 == 0 ? "s" : "a");
    line("limit=", "100.0");
    for (int unused = 8; unused <= 15; ++unused) line("x", std::to_string(unused) + "=0");
  }
  return library;
}

}  // namespace bench
