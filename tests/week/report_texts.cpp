/*
 * Puts together the text of one quantitation report: a header, a table of compounds, the end
 * marker and a footnote, with CR LF after each line. The kind decides where the text departs from
 * a valid report; the rest follows from the numbers given.
 */
#include "tests/week/report_texts.h"

#include "tests/data_conv/report_builder.h"

namespace week {

std::string ReportText(ReportKind kind, int sample, int version, int rows) {
  using report_builder::Header;
  using report_builder::PadTo;
  const std::string tag = "WEEK " + std::to_string(sample) + " v" + std::to_string(version);
  if (kind == ReportKind::kNotValid) return "not a report: " + tag + "\r\njust a few lines\r\n";
  std::string report;
  const auto add = [&](const std::string& line) { report += line + "\r\n"; };
  add("                       Quantitation Report   (QT Reviewed)");
  add("");
  add(PadTo(Header("Data File :", "C:\\HPCHEM\\1\\DATA\\WEEK\\W" + std::to_string(sample) + ".D"), 60) +
      "Vial: " + std::to_string(1 + sample % 90));
  add(PadTo(Header("Acq On    :", " 9 Mar 2006  10:15"), 60) + "Operator: JS");
  add(PadTo(Header("Sample    :", tag), 60) + "Multiplr: 1.00");
  add(Header("Misc      :", "8260 WATER"));
  add("");
  add("      Compound                     R.T.    QIon   Response  Conc Units Dev(Min)");
  add("");
  const char* names[] = {"Benzene", "Toluene", "Methyl tert-butyl ether", "Chlorobenzene"};
  // A table that is too long gets 150 to 169 rows whatever was asked: 45 rows asked give 155.
  const int count = kind == ReportKind::kTooLong ? 150 + rows % 20 : rows;
  for (int n = 1; n <= count; ++n) {
    // Row 1 of sample 2, version 3 is names[3], Chlorobenzene, at 9.91 with the response 840m.
    add(report_builder::Row(n, names[(n + sample) % 4], std::to_string((n * 7 + sample) % 30) + ".91", "78",
                            std::to_string(800 + n + version * 13) + "m"));
  }
  if (kind == ReportKind::kEndedEarly) return report;
  add(report_builder::kEndMarker);
  add("(#) = qualifier out of range (m) = manual integration");
  return report;
}

}  // namespace week
