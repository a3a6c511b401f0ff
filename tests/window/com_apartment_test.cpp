// COM on the window's thread: one apartment-threaded start for the whole
// run, in which the pictures of every scale are decoded with one imaging
// factory and never start COM again; without it, each decode starts and
// ends COM for itself.
#include "drawing/com_apartment.h"

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "drawing/dpi_picture.h"

namespace {

// Counts the starts of COM on the thread that registers it.
class InitializeCounter final : public IInitializeSpy {
 public:
  InitializeCounter() { CoRegisterInitializeSpy(this, &cookie_); }
  ~InitializeCounter() { CoRevokeInitializeSpy(cookie_); }
  int Starts() const { return starts_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IInitializeSpy) {
      *object = static_cast<IInitializeSpy*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override {
    ++starts_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override { return result; }
  HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD) override { return S_OK; }

 private:
  ULARGE_INTEGER cookie_{};
  int starts_ = 0;
};

void DecodeTheThreePicturesAt(UINT dpi) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  EXPECT_TRUE(LoadPictureForDpi(instance, L"BACKGROUND", 590, 603, dpi));
  EXPECT_TRUE(LoadPictureForDpi(instance, L"LOGO", 81, 70, dpi));
  EXPECT_TRUE(LoadPictureForDpi(instance, L"BUTTONFACE", 36, 36, dpi));
}

TEST(ComApartment, IsApartmentThreadedAndThePicturesDecodeInItWithOneFactory) {
  // A thread of its own: the test's main thread keeps whatever COM it has.
  std::thread([] {
    InitializeCounter counter;
    {
      const ComApartment apartment;
      APTTYPE type{};
      APTTYPEQUALIFIER qualifier{};
      ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
      EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
      EXPECT_EQ(counter.Starts(), 1);

      IWICImagingFactory* const factory = ComApartment::ImagingFactoryOfThisThread();
      ASSERT_NE(factory, nullptr);
      for (UINT dpi : {144u, 192u, 120u}) DecodeTheThreePicturesAt(dpi);
      EXPECT_EQ(counter.Starts(), 1) << "a decode started COM again";
      EXPECT_EQ(ComApartment::ImagingFactoryOfThisThread(), factory);
    }
    EXPECT_EQ(ComApartment::ImagingFactoryOfThisThread(), nullptr);
    // After the apartment has ended, a decode brings COM for itself.
    DecodeTheThreePicturesAt(144);
    EXPECT_EQ(counter.Starts(), 4);
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    EXPECT_NE(CoGetApartmentType(&type, &qualifier), S_OK) << "COM left running on the thread";
  }).join();
}

}  // namespace
