// The main menu: one line of text and a Start button per conversion job.
// The library conversion's entry exists but is never shown.
#pragma once

#include "platform/forms/application.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"

namespace data_conv {
class TForm2;
}
namespace lib_conv {
class TForm3;
}

namespace shell {

class TForm1 : public platform::forms::TForm {
 public:
  explicit TForm1(platform::forms::TApplication& Owner);

  platform::forms::TLabel* Label1 = nullptr;
  platform::forms::TButton* Button1 = nullptr;
  platform::forms::TLabel* Label2 = nullptr;
  platform::forms::TButton* Button2 = nullptr;

  void Button1Click(platform::forms::TObject* Sender);
  void Button2Click(platform::forms::TObject* Sender);
};

// The program's three windows, each set once when the application creates
// it, and used wherever one window hands over to another.
extern TForm1* Form1;
extern data_conv::TForm2* Form2;
extern lib_conv::TForm3* Form3;

}  // namespace shell
