#include "accessibility/form1_accessibility.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "main_window/form1.h"
#include "accessibility/accessible_object.h"
#include "accessibility/named_control_accessible.h"
#include "drawing/text_1251.h"

namespace {

// Windows 8's event for a live region, a newer value than the headers give
// for the Windows 7 the program still starts on; older systems ignore it.
constexpr DWORD kEventLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED

constexpr wchar_t kPressAction[] = L"Нажать";
constexpr wchar_t kJumpAction[] = L"Перейти";

UINT ActionMessage() {
  static const UINT message = RegisterWindowMessageW(L"Orvessa.AccessibleDefaultAction");
  return message;
}

enum class Kind { Text, Button, Link, Input };

struct Element {
  Kind kind;
  const TLabel* label = nullptr;  // a painted text: what it shows and where
  HWND input = nullptr;           // an input control: its own object
};

// The window's children, in reading order; a child's id is its place here plus 1.
std::vector<Element> ElementsOf(const TForm1& form) {
  return {
      {Kind::Text, &form.titleLabel},
      {Kind::Text, &form.subtitleLabel},
      {Kind::Text, &form.versionLine},
      {Kind::Text, &form.userCaption},
      {Kind::Input, nullptr, form.userNameField.Handle()},
      {Kind::Input, nullptr, form.userBirthDatePicker.Handle()},
      {Kind::Text, &form.partnerCaption},
      {Kind::Input, nullptr, form.partnerNameField.Handle()},
      {Kind::Input, nullptr, form.partnerBirthDatePicker.Handle()},
      {Kind::Button, &form.forecastButton},
      {Kind::Text, &form.horoscopeText},
      {Kind::Text, &form.pairLine},
      {Kind::Text, &form.verdictLabel},
      {Kind::Link, &form.homePageLink},
  };
}

LONG ChildIdOf(const TForm1& form, const TLabel& label) {
  const std::vector<Element> elements = ElementsOf(form);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].label == &label) return static_cast<LONG>(i + 1);
  }
  return CHILDID_SELF;
}

// A label's text as it is drawn: "&&" shows one "&", a single "&" none.
std::wstring ShownText(const std::string& caption) {
  const std::wstring text = WideFrom1251(caption);
  std::wstring shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

HRESULT Text(const std::wstring& text, BSTR* result) {
  *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT Nothing(BSTR* result) {
  *result = nullptr;
  return S_FALSE;
}

RECT ScreenRect(HWND window, RECT client) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

}  // namespace

// The window's object. Every call runs on the window's thread (COM brings
// calls of other processes there), so the form is read as it stands.
class Form1Accessible final : public AccessibleObject {
 public:
  explicit Form1Accessible(TForm1& form) : form_(&form) {}

  void Disconnect() { form_ = nullptr; }

  // IOleWindow.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    if (!form_) return RPC_E_DISCONNECTED;
    *window = form_->Handle();
    return S_OK;
  }

  // IDispatch: clients call IAccessible's methods directly.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible.
  STDMETHODIMP get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    return AccessibleObjectFromWindow(form_->Handle(), OBJID_WINDOW, __uuidof(IDispatch),
                                      reinterpret_cast<void**>(parent));
  }

  STDMETHODIMP get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    if (!form_) return RPC_E_DISCONNECTED;
    *count = static_cast<long>(ElementsOf(*form_).size());
    return S_OK;
  }

  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    const Element* element = Find(child);
    if (!element) return E_INVALIDARG;
    if (element->kind != Kind::Input) return S_FALSE;  // a simple child, answered here
    IAccessible* input = AccessibleOfControl(element->input);
    if (!input) return E_FAIL;
    *object = input;
    return S_OK;
  }

  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    if (IsSelf(child)) {
      wchar_t title[256] = {};
      GetWindowTextW(form_->Handle(), title, 256);
      return Text(title, name);
    }
    const Element* element = Find(child);
    if (!element) return E_INVALIDARG;
    switch (element->kind) {
      case Kind::Input:
        return OfInput(*element, [&](IAccessible* input) { return input->get_accName(Self(), name); });
      case Kind::Button:
        return Text(WideFrom1251(element->label->Hint), name);
      default:
        return Text(ShownText(element->label->Caption()), name);
    }
  }

  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    if (IsSelf(child)) return Nothing(value);
    const Element* element = Find(child);
    if (!element) return E_INVALIDARG;
    if (element->kind == Kind::Input) {
      return OfInput(*element, [&](IAccessible* input) { return input->get_accValue(Self(), value); });
    }
    if (element->kind == Kind::Link) return Text(WideFrom1251(HomePageAddress), value);
    return Nothing(value);
  }

  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    if (!IsSelf(child) && !Find(child)) return E_INVALIDARG;
    // The hint of the button's rim says what the button does.
    const Element* element = Find(child);
    if (element && element->kind == Kind::Button) {
      return Text(WideFrom1251(form_->forecastButtonFace.Hint), text);
    }
    return Nothing(text);
  }

  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (!form_) return RPC_E_DISCONNECTED;
    long value = ROLE_SYSTEM_CLIENT;
    if (!IsSelf(child)) {
      const Element* element = Find(child);
      if (!element) return E_INVALIDARG;
      switch (element->kind) {
        case Kind::Input:
          return OfInput(*element, [&](IAccessible* input) { return input->get_accRole(Self(), role); });
        case Kind::Button:
          value = ROLE_SYSTEM_PUSHBUTTON;
          break;
        case Kind::Link:
          value = ROLE_SYSTEM_LINK;
          break;
        case Kind::Text:
          value = ROLE_SYSTEM_STATICTEXT;
          break;
      }
    }
    role->vt = VT_I4;
    role->lVal = value;
    return S_OK;
  }

  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!form_) return RPC_E_DISCONNECTED;
    const HWND window = form_->Handle();
    long value = IsWindowVisible(window) ? 0 : STATE_SYSTEM_INVISIBLE;
    if (IsSelf(child)) {
      value |= STATE_SYSTEM_FOCUSABLE;
      if (GetFocus() == window) value |= STATE_SYSTEM_FOCUSED;
    } else {
      const Element* element = Find(child);
      if (!element) return E_INVALIDARG;
      if (element->kind == Kind::Input) {
        return OfInput(*element, [&](IAccessible* input) { return input->get_accState(Self(), state); });
      }
      if (!element->label->Visible()) value |= STATE_SYSTEM_INVISIBLE;
      switch (element->kind) {
        case Kind::Text:
          value |= STATE_SYSTEM_READONLY;
          break;
        case Kind::Link:
          value |= STATE_SYSTEM_LINKED;
          break;
        default:
          break;
      }
      // Under a message box the window takes no clicks.
      if (!IsWindowEnabled(window) && element->kind != Kind::Text) value |= STATE_SYSTEM_UNAVAILABLE;
    }
    state->vt = VT_I4;
    state->lVal = value;
    return S_OK;
  }

  STDMETHODIMP get_accHelp(VARIANT, BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    return form_ ? S_FALSE : RPC_E_DISCONNECTED;
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return form_ ? S_FALSE : RPC_E_DISCONNECTED;
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    return form_ ? S_FALSE : RPC_E_DISCONNECTED;
  }

  STDMETHODIMP get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    if (!form_) return RPC_E_DISCONNECTED;
    const HWND focused = GetFocus();
    if (focused == form_->Handle()) {
      focus->vt = VT_I4;
      focus->lVal = CHILDID_SELF;
      return S_OK;
    }
    const std::vector<Element> elements = ElementsOf(*form_);
    for (size_t i = 0; i < elements.size(); ++i) {
      const HWND input = elements[i].input;
      if (input && focused && (focused == input || IsChild(input, focused))) {
        return ChildVariant(i, focus);
      }
    }
    return S_FALSE;
  }

  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    return form_ ? S_FALSE : RPC_E_DISCONNECTED;
  }

  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    if (!form_) return RPC_E_DISCONNECTED;
    if (IsSelf(child)) return Nothing(action);
    const Element* element = Find(child);
    if (!element) return E_INVALIDARG;
    switch (element->kind) {
      case Kind::Input:
        return OfInput(*element,
                       [&](IAccessible* input) { return input->get_accDefaultAction(Self(), action); });
      case Kind::Button:
        return Text(kPressAction, action);
      case Kind::Link:
        return Text(kJumpAction, action);
      default:
        return Nothing(action);
    }
  }

  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    if (!form_) return RPC_E_DISCONNECTED;
    const Element* element = Find(child);
    if (element && element->kind == Kind::Input) {
      return OfInput(*element, [&](IAccessible* input) { return input->accSelect(flags, Self()); });
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (!form_) return RPC_E_DISCONNECTED;
    RECT area{};
    if (IsSelf(child)) {
      GetClientRect(form_->Handle(), &area);
      area = ScreenRect(form_->Handle(), area);
    } else {
      const Element* element = Find(child);
      if (!element) return E_INVALIDARG;
      area = ScreenArea(*element);
    }
    *left = area.left;
    *top = area.top;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    return S_OK;
  }

  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    VariantInit(end);
    if (!form_) return RPC_E_DISCONNECTED;
    const long count = static_cast<long>(ElementsOf(*form_).size());
    long place = -1;  // of the child to go to
    if (IsSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD) place = 0;
      if (direction == NAVDIR_LASTCHILD) place = count - 1;
    } else {
      if (!Find(start)) return E_INVALIDARG;
      const long from = start.lVal - 1;
      if (direction == NAVDIR_NEXT && from + 1 < count) place = from + 1;
      if (direction == NAVDIR_PREVIOUS && from > 0) place = from - 1;
    }
    if (place < 0) return S_FALSE;
    return ChildVariant(static_cast<size_t>(place), end);
  }

  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!form_) return RPC_E_DISCONNECTED;
    const HWND window = form_->Handle();
    RECT client;
    GetClientRect(window, &client);
    client = ScreenRect(window, client);
    const POINT point{x, y};
    if (!PtInRect(&client, point)) return S_FALSE;
    const std::vector<Element> elements = ElementsOf(*form_);
    for (size_t i = 0; i < elements.size(); ++i) {
      const Element& element = elements[i];
      if (element.label && !element.label->Visible()) continue;
      const RECT area = ScreenArea(element);
      if (PtInRect(&area, point)) return ChildVariant(i, child);
    }
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }

  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    if (!form_) return RPC_E_DISCONNECTED;
    const Element* element = Find(child);
    if (!element) return IsSelf(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    switch (element->kind) {
      case Kind::Input:
        return OfInput(*element, [&](IAccessible* input) { return input->accDoDefaultAction(Self()); });
      case Kind::Button:
      case Kind::Link:
        // Posted: a forecast runs for a while and the link waits for the
        // shell, and the client's call must not wait for either.
        return PostMessageW(form_->Handle(), ActionMessage(), static_cast<WPARAM>(child.lVal), 0)
                   ? S_OK
                   : E_FAIL;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  STDMETHODIMP put_accName(VARIANT, BSTR) override { return form_ ? E_NOTIMPL : RPC_E_DISCONNECTED; }
  STDMETHODIMP put_accValue(VARIANT, BSTR) override { return form_ ? E_NOTIMPL : RPC_E_DISCONNECTED; }

 private:
  ~Form1Accessible() override = default;

  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  static VARIANT Self() {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }

  // The child a child id names, or null (for CHILDID_SELF too).
  const Element* Find(const VARIANT& child) {
    if (child.vt != VT_I4) return nullptr;
    elements_ = ElementsOf(*form_);
    if (child.lVal < 1 || child.lVal > static_cast<LONG>(elements_.size())) return nullptr;
    return &elements_[static_cast<size_t>(child.lVal - 1)];
  }

  // A child as accNavigate, accHitTest and accFocus give it: an input as
  // its own object, a simple child by its id.
  HRESULT ChildVariant(size_t place, VARIANT* result) {
    const std::vector<Element> elements = ElementsOf(*form_);
    if (elements[place].kind == Kind::Input) {
      IAccessible* input = AccessibleOfControl(elements[place].input);
      if (!input) return E_FAIL;
      result->vt = VT_DISPATCH;
      result->pdispVal = input;
      return S_OK;
    }
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(place + 1);
    return S_OK;
  }

  // A question about an input, asked of its own object.
  template <typename Question>
  static HRESULT OfInput(const Element& element, Question question) {
    IAccessible* input = AccessibleOfControl(element.input);
    if (!input) return E_FAIL;
    const HRESULT result = question(input);
    input->Release();
    return result;
  }

  RECT ScreenArea(const Element& element) const {
    const HWND window = form_->Handle();
    if (element.kind == Kind::Input) {
      RECT area;
      GetWindowRect(element.input, &area);
      return area;
    }
    // The button as it is painted: the ring and the face within it.
    const RECT area = element.kind == Kind::Button ? form_->forecastButtonRing.BoundsRect()
                                                   : element.label->BoundsRect();
    return ScreenRect(window, area);
  }

  TForm1* form_;
  std::vector<Element> elements_;  // as Find last read them
};

void Form1Accessibility::NameInputs() {
  NameForScreenReaders(form_.userNameField.Handle(), L"Ваше имя");
  NameForScreenReaders(form_.userBirthDatePicker.Handle(), L"Ваша дата рождения");
  NameForScreenReaders(form_.partnerNameField.Handle(), L"Имя избранницы/избранника");
  NameForScreenReaders(form_.partnerBirthDatePicker.Handle(), L"Дата рождения избранницы/избранника");
}

LRESULT Form1Accessibility::AnswerGetObject(WPARAM flags, LPARAM objectId) {
  if (static_cast<LONG>(objectId) != OBJID_CLIENT || destroyed_) return 0;
  if (!object_) object_ = new Form1Accessible(form_);
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), flags, static_cast<IAccessible*>(object_));
  return answer > 0 ? answer : 0;
}

bool Form1Accessibility::RunPostedAction(UINT message, WPARAM childId) {
  if (message != ActionMessage()) return false;
  const std::vector<Element> elements = ElementsOf(form_);
  if (childId < 1 || childId > elements.size()) return true;
  const Element& element = elements[childId - 1];
  if ((element.kind == Kind::Button || element.kind == Kind::Link) && element.label->OnClick &&
      IsWindowEnabled(form_.Handle())) {
    form_.RunHandler(element.label->OnClick);
  }
  return true;
}

void Form1Accessibility::TextChanged(const TLabel& label) {
  if (&label == &form_.horoscopeText || &label == &form_.pairLine || &label == &form_.verdictLabel) {
    forecastTextsChanged_ = true;
  }
  const LONG child = ChildIdOf(form_, label);
  if (form_.Handle() && child != CHILDID_SELF) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, form_.Handle(), OBJID_CLIENT, child);
  }
}

void Form1Accessibility::VisibilityChanged(const TLabel& label) {
  const LONG child = ChildIdOf(form_, label);
  if (form_.Handle() && child != CHILDID_SELF) {
    NotifyWinEvent(label.Visible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, form_.Handle(),
                   OBJID_CLIENT, child);
  }
}

Form1Accessibility::ForecastAnnouncement::ForecastAnnouncement(Form1Accessibility& accessibility)
    : accessibility_(accessibility) {
  accessibility_.forecastTextsChanged_ = false;
}

Form1Accessibility::ForecastAnnouncement::~ForecastAnnouncement() {
  Form1Accessibility& a = accessibility_;
  if (!a.forecastTextsChanged_) return;
  a.forecastTextsChanged_ = false;
  if (a.form_.Handle()) {
    NotifyWinEvent(kEventLiveRegionChanged, a.form_.Handle(), OBJID_CLIENT,
                   ChildIdOf(a.form_, a.form_.horoscopeText));
  }
}

void Form1Accessibility::WindowDestroyed() {
  destroyed_ = true;
  if (!object_) return;
  Form1Accessible* object = object_;
  object_ = nullptr;
  object->Disconnect();
  // Clients in other processes hear RPC_E_DISCONNECTED from their proxies
  // now, and answers that no client picked up are let go.
  CoDisconnectObject(static_cast<IAccessible*>(object), 0);
  object->Release();
}
