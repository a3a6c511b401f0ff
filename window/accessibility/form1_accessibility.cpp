/*
 * Answers screen readers for a window whose content is mostly painted. The first WM_GETOBJECT for
 * the client area makes one COM object; its methods turn a child id into a table entry through
 * children_, and pass most questions about an input to that control's own object. Actions on
 * buttons and links go back to the window as a posted message, which RunPostedAction carries out.
 * NameInputs has to fill children_ before child ids mean anything. WindowDestroyed cuts the object
 * off from the table, and calls that go through Connected then answer RPC_E_DISCONNECTED.
 */
#include "accessibility/form1_accessibility.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "accessibility/accessible_object.h"
#include "accessibility/named_control_accessible.h"
#include "drawing/text_1251.h"

namespace {

// Windows 8's event for a live region, a newer value than the headers give
// for the Windows 7 the program still starts on; older systems ignore it.
constexpr DWORD kEventLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED

constexpr wchar_t kPressAction[] = L"Нажать";
constexpr wchar_t kJumpAction[] = L"Перейти";

// RegisterWindowMessageW gives the same number for the same string, in a range apart from WM_USER
// and WM_APP messages. The static keeps that number, so accDoDefaultAction posts the value
// RunPostedAction compares with.
UINT ActionMessage() {
  static const UINT message = RegisterWindowMessageW(L"Orvessa.AccessibleDefaultAction");
  return message;
}

// What a screen reader meets as a child: no pictures, no frames.
bool IsReadable(ElementKind kind) {
  // NameInputs gives a child id only to these kinds. A kind added here also needs its case in the
  // switches below, or their default branches treat it as static text.
  return kind == ElementKind::Text || kind == ElementKind::Button || kind == ElementKind::Link ||
         kind == ElementKind::Input;
}

// A label's text as it is drawn: "&&" shows one "&", a single "&" none.
std::wstring ShownText(const std::string& caption) {
  const std::wstring text = WideFrom1251(caption);
  std::wstring shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over an ampersand so that the character after it is copied untested: "A&&B" gives
    // "A&B" and "&Open" gives "Open". An ampersand at the very end has nothing after it and is
    // kept.
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// An empty text still gives a BSTR of length zero and S_OK, unlike Nothing, which gives null and
// S_FALSE. The client frees the string.
HRESULT Text(const std::wstring& text, BSTR* result) {
  *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT Nothing(BSTR* result) {
  *result = nullptr;
  return S_FALSE;
}

// The two corners of the RECT are mapped as two points in one call, which also keeps left below
// right when the window is mirrored.
RECT ScreenRect(HWND window, RECT client) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

}  // namespace

// The window's object. Every call runs on the window's thread (COM brings
// calls of other processes there), so the table is read as it stands.
class Form1Accessible final : public AccessibleObject {
 public:
  explicit Form1Accessible(const Form1Accessibility& owner) : owner_(&owner) {}

  // The owner is borrowed and clients may hold this object longer than the window lives, so this
  // has to run before the owner goes.
  void Disconnect() { owner_ = nullptr; }

  // IOleWindow.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    return Connected([&] {
      *window = Window();
      return S_OK;
    });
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
    return Connected([&] {
      // The parent of a client area is the window object of the same window. AnswerGetObject gives
      // 0 for OBJID_WINDOW, so the system's own object answers here.
      return AccessibleObjectFromWindow(Window(), OBJID_WINDOW, __uuidof(IDispatch),
                                        reinterpret_cast<void**>(parent));
    });
  }

  STDMETHODIMP get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    // Hidden children are counted too, so ids do not shift when a text is shown or hidden.
    return Connected([&] {
      *count = static_cast<long>(owner_->Children().size());
      return S_OK;
    });
  }

  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Connected([&]() -> HRESULT {
      const ScreenElement* element = Find(child);
      if (!element) return E_INVALIDARG;
      if (element->kind != ElementKind::Input) return S_FALSE;  // a simple child, answered here
      // The reference AccessibleOfControl gives goes on to the client, so there is no Release
      // here, unlike in OfInput.
      IAccessible* input = AccessibleOfControl(element->control);
      if (!input) return E_FAIL;
      *object = input;
      return S_OK;
    });
  }

  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return Connected([&]() -> HRESULT {
      if (IsSelf(child)) {
        wchar_t title[256] = {};
        // The buffer holds 255 characters and the terminator; a longer title is cut.
        GetWindowTextW(Window(), title, 256);
        return Text(title, name);
      }
      const ScreenElement* element = Find(child);
      if (!element) return E_INVALIDARG;
      switch (element->kind) {
        case ElementKind::Input:
          return OfInput(*element, [&](IAccessible* input) { return input->get_accName(Self(), name); });
        case ElementKind::Button:
          // A button's name goes out with its ampersands as stored, while texts and links lose
          // theirs in ShownText.
          return Text(WideFrom1251(element->name), name);
        default:
          return Text(ShownText(element->name), name);
      }
    });
  }

  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Connected([&]() -> HRESULT {
      if (IsSelf(child)) return Nothing(value);
      const ScreenElement* element = Find(child);
      if (!element) return E_INVALIDARG;
      if (element->kind == ElementKind::Input) {
        return OfInput(*element, [&](IAccessible* input) { return input->get_accValue(Self(), value); });
      }
      if (element->value.empty()) return Nothing(value);
      return Text(WideFrom1251(element->value), value);
    });
  }

  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return Connected([&]() -> HRESULT {
      if (IsSelf(child)) return Nothing(text);
      const ScreenElement* element = Find(child);
      if (!element) return E_INVALIDARG;
      // Inputs are answered from the table here as well; their own objects are not asked for a
      // description.
      if (element->description.empty()) return Nothing(text);
      return Text(WideFrom1251(element->description), text);
    });
  }

  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    return Connected([&]() -> HRESULT {
      // The role of the window itself; a child replaces it below, or returns early when an input
      // fills in the role on its own.
      long value = ROLE_SYSTEM_CLIENT;
      if (!IsSelf(child)) {
        const ScreenElement* element = Find(child);
        if (!element) return E_INVALIDARG;
        switch (element->kind) {
          case ElementKind::Input:
            return OfInput(*element, [&](IAccessible* input) { return input->get_accRole(Self(), role); });
          case ElementKind::Button:
            value = ROLE_SYSTEM_PUSHBUTTON;
            break;
          case ElementKind::Link:
            value = ROLE_SYSTEM_LINK;
            break;
          default:
            value = ROLE_SYSTEM_STATICTEXT;
            break;
        }
      }
      role->vt = VT_I4;
      role->lVal = value;
      return S_OK;
    });
  }

  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    return Connected([&]() -> HRESULT {
      const HWND window = Window();
      // Flags add up from here: a shown link in a visible but disabled window gives LINKED and
      // UNAVAILABLE, a hidden text INVISIBLE and READONLY. A hidden window makes its painted
      // children invisible too.
      long value = IsWindowVisible(window) ? 0 : STATE_SYSTEM_INVISIBLE;
      if (IsSelf(child)) {
        value |= STATE_SYSTEM_FOCUSABLE;
        // GetFocus sees only the focus of the calling thread, so this answer depends on running on
        // the window's thread.
        if (GetFocus() == window) value |= STATE_SYSTEM_FOCUSED;
      } else {
        const ScreenElement* element = Find(child);
        if (!element) return E_INVALIDARG;
        if (element->kind == ElementKind::Input) {
          return OfInput(*element, [&](IAccessible* input) { return input->get_accState(Self(), state); });
        }
        if (!element->shows) value |= STATE_SYSTEM_INVISIBLE;
        if (element->kind == ElementKind::Text) value |= STATE_SYSTEM_READONLY;
        if (element->kind == ElementKind::Link) value |= STATE_SYSTEM_LINKED;
        // Under a message box the window takes no clicks.
        if (!IsWindowEnabled(window) && element->kind != ElementKind::Text) {
          value |= STATE_SYSTEM_UNAVAILABLE;
        }
      }
      state->vt = VT_I4;
      state->lVal = value;
      return S_OK;
    });
  }

  STDMETHODIMP get_accHelp(VARIANT, BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    return Connected([] { return S_FALSE; });
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    // Both out pointers may be null here and are cleared only when given.
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return Connected([] { return S_FALSE; });
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    return Connected([] { return S_FALSE; });
  }

  STDMETHODIMP get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    return Connected([&]() -> HRESULT {
      const HWND focused = GetFocus();
      if (focused == Window()) {
        focus->vt = VT_I4;
        focus->lVal = CHILDID_SELF;
        return S_OK;
      }
      const std::vector<std::size_t>& children = owner_->Children();
      for (size_t i = 0; i < children.size(); ++i) {
        const HWND input = ElementAt(i).control;
        // A painted child may have no control, and GetFocus gives null when this thread has no
        // focus, so both are tested before the comparison. IsChild covers an input whose focus
        // sits in a window inside it.
        if (input && focused && (focused == input || IsChild(input, focused))) {
          return ChildVariant(i, focus);
        }
      }
      // Focus is elsewhere: the variant stays empty.
      return S_FALSE;
    });
  }

  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    return Connected([] { return S_FALSE; });
  }

  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    return Connected([&]() -> HRESULT {
      if (IsSelf(child)) return Nothing(action);
      const ScreenElement* element = Find(child);
      if (!element) return E_INVALIDARG;
      switch (element->kind) {
        case ElementKind::Input:
          return OfInput(*element,
                         [&](IAccessible* input) { return input->get_accDefaultAction(Self(), action); });
        case ElementKind::Button:
          return Text(kPressAction, action);
        case ElementKind::Link:
          return Text(kJumpAction, action);
        default:
          return Nothing(action);
      }
    });
  }

  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    return Connected([&]() -> HRESULT {
      const ScreenElement* element = Find(child);
      // Only inputs take a selection or focus request, with the flags unchanged. The window
      // itself, painted children and unknown ids all end in the refusal below.
      if (element && element->kind == ElementKind::Input) {
        return OfInput(*element, [&](IAccessible* input) { return input->accSelect(flags, Self()); });
      }
      return DISP_E_MEMBERNOTFOUND;
    });
  }

  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    return Connected([&]() -> HRESULT {
      RECT area{};
      if (IsSelf(child)) {
        GetClientRect(Window(), &area);
      } else {
        const ScreenElement* element = Find(child);
        if (!element) return E_INVALIDARG;
        // Bounds are in client coordinates, for inputs too, whose own objects are not asked. With
        // the client area's origin at screen x 300, bounds from 10 to 110 give left 310 and width
        // 100.
        area = element->bounds;
      }
      area = ScreenRect(Window(), area);
      *left = area.left;
      *top = area.top;
      *width = area.right - area.left;
      *height = area.bottom - area.top;
      return S_OK;
    });
  }

  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    VariantInit(end);
    return Connected([&]() -> HRESULT {
      const long count = static_cast<long>(owner_->Children().size());
      long place = -1;  // of the child to go to
      if (IsSelf(start)) {
        if (direction == NAVDIR_FIRSTCHILD) place = 0;
        if (direction == NAVDIR_LASTCHILD) place = count - 1;
      } else {
        // Find also proves that the id is a VT_I4 in range, which the arithmetic on lVal below
        // relies on.
        if (!Find(start)) return E_INVALIDARG;
        const long from = start.lVal - 1;
        // With three children, id 3 is place 2: next finds 3 < 3 false and leaves place at -1,
        // previous gives place 1, which is id 2. Directions not handled here, such as up or down,
        // also end in S_FALSE.
        if (direction == NAVDIR_NEXT && from + 1 < count) place = from + 1;
        if (direction == NAVDIR_PREVIOUS && from > 0) place = from - 1;
      }
      if (place < 0) return S_FALSE;
      return ChildVariant(static_cast<size_t>(place), end);
    });
  }

  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    return Connected([&]() -> HRESULT {
      const HWND window = Window();
      RECT client;
      GetClientRect(window, &client);
      client = ScreenRect(window, client);
      const POINT point{x, y};
      if (!PtInRect(&client, point)) return S_FALSE;
      for (size_t i = 0; i < owner_->Children().size(); ++i) {
        const ScreenElement& element = ElementAt(i);
        // A hidden painted child is passed over, so the point can fall to a later child or to the
        // window. Inputs are tested whatever their shows flag says.
        if (element.kind != ElementKind::Input && !element.shows) continue;
        const RECT area = ScreenRect(window, element.bounds);
        // Where bounds overlap, the first child in reading order wins.
        if (PtInRect(&area, point)) return ChildVariant(i, child);
      }
      // Inside the client area but on no child: the window itself was hit.
      child->vt = VT_I4;
      child->lVal = CHILDID_SELF;
      return S_OK;
    });
  }

  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    return Connected([&]() -> HRESULT {
      const ScreenElement* element = Find(child);
      // Find gives null both for the window itself and for a bad id. The first is a valid object
      // without an action, the second a wrong argument.
      if (!element) return IsSelf(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
      switch (element->kind) {
        case ElementKind::Input:
          return OfInput(*element, [&](IAccessible* input) { return input->accDoDefaultAction(Self()); });
        case ElementKind::Button:
        case ElementKind::Link:
          // Posted: a forecast runs for a while and the link waits for the
          // shell, and the client's call must not wait for either.
          return PostMessageW(Window(), ActionMessage(), static_cast<WPARAM>(child.lVal), 0) ? S_OK
                                                                                            : E_FAIL;
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    });
  }

  STDMETHODIMP put_accName(VARIANT, BSTR) override {
    return Connected([] { return E_NOTIMPL; });
  }
  STDMETHODIMP put_accValue(VARIANT, BSTR) override {
    return Connected([] { return E_NOTIMPL; });
  }

 private:
  ~Form1Accessible() override = default;

  // Every call past its argument checks: answered only while the window
  // lives, RPC_E_DISCONNECTED once it is gone.
  template <typename Answer>
  HRESULT Connected(Answer answer) {
    // The helpers below use owner_ without a test of their own, so a new method has to pass
    // through here before it calls Window, Find or ElementAt.
    if (!owner_) return RPC_E_DISCONNECTED;
    return answer();
  }

  HWND Window() const { return owner_->Screen().window; }

  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  // An input's own object numbers its parts by itself, so a question passed on carries
  // CHILDID_SELF and not the id the input has in this window.
  static VARIANT Self() {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }

  // The child at a place in reading order.
  const ScreenElement& ElementAt(size_t place) const {
    // Two steps: with children_ holding 1, 3, 4, place 2 is table entry 4. The place is not
    // checked here; callers keep it below the size of Children().
    return owner_->Screen().elements[owner_->Children()[place]];
  }

  // The child a child id names, or null (for CHILDID_SELF too).
  const ScreenElement* Find(const VARIANT& child) const {
    if (child.vt != VT_I4) return nullptr;
    // Ids come from clients, so they are bounded before the lookup: with 12 children, 1 to 12
    // pass, and 0, negative ids and 13 do not.
    if (child.lVal < 1 || child.lVal > static_cast<LONG>(owner_->Children().size())) return nullptr;
    return &ElementAt(static_cast<size_t>(child.lVal - 1));
  }

  // A child as accNavigate, accHitTest and accFocus give it: an input as
  // its own object, a simple child by its id.
  HRESULT ChildVariant(size_t place, VARIANT* result) const {
    const ScreenElement& element = ElementAt(place);
    if (element.kind == ElementKind::Input) {
      IAccessible* input = AccessibleOfControl(element.control);
      if (!input) return E_FAIL;
      // The reference moves into the variant, and the client releases it by clearing the variant.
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
  static HRESULT OfInput(const ScreenElement& element, Question question) {
    // The reference lasts for one question only; what the question returns, failure included, goes
    // to the client unchanged.
    IAccessible* input = AccessibleOfControl(element.control);
    if (!input) return E_FAIL;
    const HRESULT result = question(input);
    input->Release();
    return result;
  }

  // Not a counted reference; null after Disconnect, which is what Connected tests.
  const Form1Accessibility* owner_;
};

void Form1Accessibility::NameInputs() {
  // Starting empty lets a later call rebuild the list. Places are added in table order, so the
  // table's order is the reading order and fixes the ids.
  children_.clear();
  for (size_t place = 0; place < screen_.elements.size(); ++place) {
    const ScreenElement& element = screen_.elements[place];
    if (IsReadable(element.kind)) children_.push_back(place);
    if (element.kind == ElementKind::Input) NameForScreenReaders(element.control, WideFrom1251(element.name));
  }
}

LRESULT Form1Accessibility::AnswerGetObject(WPARAM flags, LPARAM objectId) {
  // OBJID_CLIENT is a negative 32-bit value, and LPARAM may carry it without its sign in 64 bits,
  // hence the cast. After destruction no new object may be made, as nothing would disconnect it.
  if (static_cast<LONG>(objectId) != OBJID_CLIENT || destroyed_) return 0;
  // Made with one reference, which the window keeps until WindowDestroyed; later queries get the
  // same object.
  if (!object_) object_ = new Form1Accessible(*this);
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), flags, static_cast<IAccessible*>(object_));
  // A negative answer is an error code and not a handle to the object; 0 lets the default answer
  // stand.
  return answer > 0 ? answer : 0;
}

bool Form1Accessibility::RunPostedAction(UINT message, WPARAM childId) {
  if (message != ActionMessage()) return false;
  // The id arrives in a message, so it is bounded again. A bad one still counts as handled,
  // because the message is this class's own.
  if (childId < 1 || childId > children_.size()) return true;
  const ScreenElement& element = screen_.elements[children_[childId - 1]];
  // Tested when the message runs and not when it was posted: a message box may have disabled the
  // window in between.
  if ((element.kind == ElementKind::Button || element.kind == ElementKind::Link) && element.action &&
      IsWindowEnabled(screen_.window)) {
    element.action();
  }
  return true;
}

// The reverse of children_: with 1, 3, 4 in it, table place 3 gives id 2. Place 2 is not a child
// and gives CHILDID_SELF, which is 0 and never the id of a child.
LONG Form1Accessibility::ChildIdOf(std::size_t place) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i] == place) return static_cast<LONG>(i + 1);
  }
  return CHILDID_SELF;
}

void Form1Accessibility::Notify(DWORD event, std::size_t place) const {
  const LONG child = ChildIdOf(place);
  // Changes to entries without an id, or while there is no window, raise no event.
  if (!destroyed_ && screen_.window && child != CHILDID_SELF) NotifyWinEvent(event, screen_.window, OBJID_CLIENT, child);
}

void Form1Accessibility::TextChanged(std::size_t place) {
  // Within a forecast run a changed text has the run's end announced.
  forecastTextsChanged_ = true;
  // The name of a static text is the text it shows, so a new text is a change of name.
  Notify(EVENT_OBJECT_NAMECHANGE, place);
}

void Form1Accessibility::VisibilityChanged(std::size_t place) {
  // The table must already hold the new state, since the event is chosen from it.
  Notify(screen_.elements[place].shows ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, place);
}

// Clearing the flag here makes only changes within this run count.
Form1Accessibility::ForecastAnnouncement::ForecastAnnouncement(Form1Accessibility& accessibility,
                                                               std::size_t announced)
    : accessibility_(accessibility), announced_(announced) {
  accessibility_.forecastTextsChanged_ = false;
}

// A destructor runs on an early return or an exception as well. The accessibility object must
// outlive this one, which keeps a reference to it.
Form1Accessibility::ForecastAnnouncement::~ForecastAnnouncement() {
  Form1Accessibility& a = accessibility_;
  if (!a.forecastTextsChanged_) return;
  a.forecastTextsChanged_ = false;
  a.Notify(kEventLiveRegionChanged, announced_);
}

// Also called from the destructor; a second call finds object_ null and stops there.
void Form1Accessibility::WindowDestroyed() {
  destroyed_ = true;
  if (!object_) return;
  Form1Accessible* object = object_;
  object_ = nullptr;
  // Comes before the COM calls below, so that a client still holding the object can no longer
  // reach the table through it.
  object->Disconnect();
  // Clients in other processes hear RPC_E_DISCONNECTED from their proxies
  // now, and answers that no client picked up are let go.
  CoDisconnectObject(static_cast<IAccessible*>(object), 0);
  // Gives up the window's own reference; the object itself goes with the last client's.
  object->Release();
}
