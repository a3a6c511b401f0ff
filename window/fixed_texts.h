#pragma once
// The program's fixed texts, Windows-1251 like every text of the program:
// the main window's, the application's and the error box's, so this header
// stands beside the folders that use them and includes nothing.
//
// Users know these texts, and so do the installer and the data stored on
// their machines, from the releases before this one: each is kept letter
// for letter, its slips included ("дату рождение", "совместимость по
// имени!", the two spaces after "Прогноз!"). None is to be corrected.
//
// The names, and what relies on each of them:
// - "Zelvina" is the window's caption and its title label. (The installer
//   finds the running program by its named mutex, program/running_mark.h.)
// - "Orvessa" is the application's title: the taskbar entry's text and the
//   caption of the error box (runtime/error_guard.cpp).
// - "ZLuna" and "Zluna", the program's short name, are the captions of the
//   forecast's two information boxes (forecast/forecast_run.cpp, with the
//   other texts of a run); the second has its small "l" as it was released.
// - Software\Veltamir is the maker's registry key and "ZLuna" the program's
//   section in it (main_window/remembered_inputs.cpp): the inputs that users have
//   stored are found there, so neither name may change.
// - The home page link shows the build setting HomePageShortAddress
//   (build_settings.h), the address that HomePageAddress opens.
//
// The version line is a fixed text too: the window has always shown
// "1.6.0 Build 42 от 18.08.2009", and it is not made from the version
// record. The record, written once at the top of CMakeLists.txt, is the
// file's own: file and fixed product version (the project's VERSION) and
// the product version text "1.5". A new release changes the record there;
// the line stays as users know it.

namespace FixedTexts {

inline constexpr const char* kWindowCaption = "Zelvina";
inline constexpr const char* kApplicationTitle = "Orvessa";

inline constexpr const char* kSubtitle =
    "астрологическое предсказание любви и определение совместимость по имени!";
inline constexpr const char* kUserCaption = "Ваше имя и дата рождения:";
inline constexpr const char* kPartnerCaption = "Ваша избранница/избранник:";
inline constexpr const char* kVersionLine = "версия: 1.6.0 Build 42 от 18.08.2009";

// The info text before the first forecast: one paragraph.
inline constexpr const char* kStartingInfoText =
    "Для получения астрологического прогноза ваших отношений с избранницей или избранником. "
    "Ваш компьютер должен быть подключен к сети Интернет, для получения свежего гороскопа, "
    "чтобы звёзды могли более точно предсказать совместимость отношений. Введите Ваше имя, "
    "дату рождение, а так же, данные близкого Вам человека и нажмите кнопку \"Прогноз!\"  "
    "Используя астрологический прогноз и параметры биоритмов, программа просчитает Ваш "
    "любовный союз!";

// Hints.
inline constexpr const char* kForecastButtonFaceHint = "Получить прогноз";
inline constexpr const char* kForecastButtonHint = "Прогноз!";
inline constexpr const char* kNameFieldHint = "Имя";
inline constexpr const char* kBirthDatePickerHint = "Дата рождения";

// The names screen readers give the four inputs.
inline constexpr const char* kUserNameFieldName = "Ваше имя";
inline constexpr const char* kUserBirthDatePickerName = "Ваша дата рождения";
inline constexpr const char* kPartnerNameFieldName = "Имя избранницы/избранника";
inline constexpr const char* kPartnerBirthDatePickerName = "Дата рождения избранницы/избранника";

}  // namespace FixedTexts
