// The remembered inputs: FormCreate loads the two names and the two birth
// dates into userNameField, partnerNameField, userBirthDatePicker and partnerBirthDatePicker before the
// window is first shown; FormClose stores them again when the user closes
// the window, and FormEndSession does the same when Windows ends the session
// with the window still open, so a log-off does not lose what was typed.

#include <optional>
#include <stdexcept>
#include <string>

#include "birth_date.h"
#include "main_window/form1.h"
#include "main_window/remembered_inputs.h"

namespace {

constexpr const char* kUserName = "Имя1";
constexpr const char* kPartnerName = "Имя2";
constexpr const char* kUserBirthDate = "Дата1";
constexpr const char* kPartnerBirthDate = "Дата2";

// A stored text as the error box shows it: at most its first 64
// characters, then "…". Others may have stored anything, a million
// characters too, and a box that long takes ages to appear and is unreadable.
std::string QuotedStoredText(const std::string& text) {
  constexpr std::size_t kShownCharacters = 64;
  if (text.size() <= kShownCharacters) return text;
  return text.substr(0, kShownCharacters) + "…";
}

// A stored date as the program writes it. A real date that the pickers
// cannot show (01.01.1700) would be dropped by the picker without a word, so
// it is refused like any other text that is no usable date.
BirthDate StoredBirthDate(const std::string& text) {
  const std::optional<BirthDate> date = ParseBirthDateText(text);
  if (!date || !TDateTimePicker::Accepts(*date)) {
    throw std::runtime_error("'" + QuotedStoredText(text) + "' is not a valid date");
  }
  return *date;
}

}  // namespace

// All four, in this order; the first value that fails ends the storing and
// leaves the ones before it written. A key that could not be opened at the
// start stores nothing.
void TForm1::StoreInputs() const {
  const RememberedInputs& store = rememberedInputs_;
  store.WriteText(kUserName, userNameField.Text());
  store.WriteText(kPartnerName, partnerNameField.Text());
  store.WriteText(kUserBirthDate, BirthDateText(userBirthDatePicker.Date()));
  store.WriteText(kPartnerBirthDate, BirthDateText(partnerBirthDatePicker.Date()));
}

// Each control is set as soon as its value is read: an error ends the loading
// there, and the controls not reached keep their starting content.
void TForm1::FormCreate() {
  const RememberedInputs& store = rememberedInputs_;
  userNameField.SetText(store.ReadText(kUserName, ""));
  partnerNameField.SetText(store.ReadText(kPartnerName, ""));
  userBirthDatePicker.SetDate(
      StoredBirthDate(store.ReadText(kUserBirthDate, BirthDateText(kStartingUserBirthDate))));
  partnerBirthDatePicker.SetDate(
      StoredBirthDate(store.ReadText(kPartnerBirthDate, BirthDateText(kStartingPartnerBirthDate))));
}

void TForm1::FormClose() { StoreInputs(); }

// The window calls this without any message box: nothing may hold up the
// end of a Windows session.
void TForm1::FormEndSession() { StoreInputs(); }
