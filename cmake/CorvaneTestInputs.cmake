# The report builder that the tests, the fuzz seeds and the fuzz targets make
# their reports with: one small library, defined once whichever of them a
# build has.
if(NOT TARGET corvane_report_builder)
  add_library(corvane_report_builder STATIC ${PROJECT_SOURCE_DIR}/tests/data_conv/report_builder.cpp)
  corvane_target(corvane_report_builder)
endif()
