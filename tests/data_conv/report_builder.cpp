/*
 * Builds whole reports as text for tests. TypicalReport puts header lines and numbered rows
 * together from the line helpers, and MixedReport picks a variant from its two numbers, so the
 * same numbers give the same bytes again.
 */
#include "tests/data_conv/report_builder.h"

namespace report_builder {

std::string TypicalReport(int rows) {
  std::string report;
  auto add = [&](const std::string& line) { report += line + "\r\n"; };
  add("                       Quantitation Report   (QT Reviewed)");
  add("");
  add(PadTo(Header("Data File :", "C:\\HPCHEM\\1\\DATA\\0309A\\A0309001.D"), 60) + "Vial: 1");
  add(PadTo(Header("Acq On    :", " 9 Mar 2006  10:15"), 60) + "Operator: JS");
  add(PadTo(Header("Sample    :", "CCV 20 PPB"), 60) + "Multiplr: 1.00");
  add(Header("Misc      :", "8260 WATER"));
  add("");
  add("      Compound                     R.T.    QIon   Response  Conc Units Dev(Min)");
  add("");
  const char* names[] = {"Benzene", "Toluene", "Methyl tert-butyl ether", "Chlorobenzene"};
  for (int n = 1; n <= rows; ++n) {
    // The values vary with n: row 1 is Toluene with 1.91 and 801m, and row 30 starts the first
    // field again at 0.91.
    add(Row(n, names[n % 4], std::to_string(n % 30) + ".91", "78", std::to_string(800 + n) + "m"));
  }
  add(kEndMarker);
  add("(#) = qualifier out of range (m) = manual integration");
  return report;
}

std::string MixedReport(int run, int sample) {
  // A sum of 0 gives a typical report without rows; the long kind has 150 rows at run 0 and one
  // more for each further run.
  switch ((run + sample) % 4) {
    case 0: return TypicalReport(run + sample);
    case 1: return "not a report " + std::to_string(run) + "\n";
    case 2: return TypicalReport(150 + run);
    default: return TypicalReport(3).substr(0, 1200);
  }
}

}  // namespace report_builder
