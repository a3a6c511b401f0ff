// The table of what is on Form1's screen, written from its items and
// controls as they stand.

#include "build_settings.h"
#include "fixed_texts.h"
#include "main_window/form1.h"
#include "main_window/form1_layout.h"
#include "runtime/error_guard.h"

namespace texts = FixedTexts;

namespace {

ScreenElement Painted(ElementKind kind, const TGraphicItem& item, std::string name = {}) {
  return ScreenElement{kind, std::move(name), {}, {}, item.BoundsRect(), item.Visible(), {}, nullptr};
}

// An input shows by its own style, as a painted item by its own flag, also
// while the window itself is still hidden.
ScreenElement Input(HWND control, RECT bounds, const char* name) {
  const bool shows = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  return ScreenElement{ElementKind::Input, name, {}, {}, bounds, shows, {}, control};
}

}  // namespace

void TForm1::UpdateScreen() {
  using namespace Form1Layout;
  // An item's action is its click, guarded as the window guards every
  // handler of its own.
  const auto clickOf = [this](const TGraphicItem& item) {
    return [this, &item] {
      if (item.OnClick) Guarded(owner_, item.OnClick);
    };
  };
  // The button as it is painted: the ring, with the face and the click
  // area within it; it is called by its click area's hint, and the hint of
  // the face around that says what it does.
  ScreenElement button = Painted(ElementKind::Button, forecastButtonRing, forecastButton.Hint);
  button.description = forecastButtonFace.Hint;
  button.shows = forecastButton.Visible();
  button.action = clickOf(forecastButton);
  ScreenElement link = Painted(ElementKind::Link, homePageLink, homePageLink.Caption());
  link.value = HomePageAddress;
  link.action = clickOf(homePageLink);

  screen_.window = handle_;
  screen_.elements = {
      Painted(ElementKind::Picture, backgroundPicture),
      Painted(ElementKind::Picture, logoPicture),
      Painted(ElementKind::Text, titleLabel, titleLabel.Caption()),
      Painted(ElementKind::Text, subtitleLabel, subtitleLabel.Caption()),
      Painted(ElementKind::Text, versionLine, versionLine.Caption()),
      Painted(ElementKind::Text, userCaption, userCaption.Caption()),
      Painted(ElementKind::Shape, userFrame),
      Input(userNameField.Handle(), ScaledBox(kUserNameField, dpi_), texts::kUserNameFieldName),
      Input(userBirthDatePicker.Handle(), ScaledBox(kUserBirthDatePicker, dpi_),
            texts::kUserBirthDatePickerName),
      Painted(ElementKind::Text, partnerCaption, partnerCaption.Caption()),
      Painted(ElementKind::Shape, partnerFrame),
      Input(partnerNameField.Handle(), ScaledBox(kPartnerNameField, dpi_), texts::kPartnerNameFieldName),
      Input(partnerBirthDatePicker.Handle(), ScaledBox(kPartnerBirthDatePicker, dpi_),
            texts::kPartnerBirthDatePickerName),
      std::move(button),
      Painted(ElementKind::Picture, forecastButtonFace),
      Painted(ElementKind::Text, infoText, infoText.Caption()),
      Painted(ElementKind::Text, pairLine, pairLine.Caption()),
      Painted(ElementKind::Text, verdictLabel, verdictLabel.Caption()),
      std::move(link),
  };
}
