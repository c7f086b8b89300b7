/*
 * Builds the main menu and hands over from it to the conversion windows. The constructor makes the
 * labels and buttons and ties each button to its handler, which hides the menu and shows Form2 or
 * Form3. The handlers reach the windows through the global pointers, so these must be set before
 * the first click.
 */
#include "shell/main_page.h"

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"

namespace shell {

using platform::forms::TButton;
using platform::forms::TLabel;
using platform::forms::TObject;

// Null until CreateWindows passes each pointer to CreateForm.
TForm1* Form1 = nullptr;
data_conv::TForm2* Form2 = nullptr;
lib_conv::TForm3* Form3 = nullptr;

TForm1::TForm1(platform::forms::TApplication& Owner) : TForm(Owner, "Form1") {
  SetCaption("Converting Agilent Corvane to Corvane4");
  SetBounds(327, 237, 477, 145);
  SetFont("MS Sans Serif", -11);

  // clang-format off
  Label1 = Make<TLabel>("Label1", {.text = "Convert Agilent files (epatemp.txt) to PC files  ",
                                   .left = 16, .top = 32, .width = 213, .height = 13});
  Button1 = Make<TButton>("Button1", {.text = "Start",
                                      .left = 256, .top = 24, .width = 65, .height = 25,
                                      .tab_order = 0});
  Label2 = Make<TLabel>("Label2", {.text = "Convert Agilent library (Corvnae) to PC",
                                   .left = 16, .top = 80, .width = 207, .height = 13,
                                   .visible = false});
  Button2 = Make<TButton>("Button2", {.text = "Start",
                                      .left = 256, .top = 72, .width = 75, .height = 25,
                                      .visible = false, .tab_order = 1});
  // clang-format on

  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  // Connected although the button starts hidden. The lambda holds `this`, so it may only be called
  // while the form exists.
  Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  Form1->SetVisible(false);
  Form2->SetVisible(true);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
  Form1->SetVisible(false);
  Form3->SetVisible(true);
}

}  // namespace shell
