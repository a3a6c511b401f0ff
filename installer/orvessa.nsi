; The installer of Orvessa: one user, no administrator rights.
;
; Made with NSIS (Debian's makensis) rather than an MSI from msitools' wixl:
; NSIS gives, in this one script, the Russian pages, the silent mode (/S)
; with an exit code of our choosing, and a look for the running program
; before anything is touched. wixl has no user interface of its own to
; translate and no custom actions, so an MSI could neither ask the user to
; close the program nor refuse cleanly in silent mode.
;
; makensis -INPUTCHARSET UTF8 -DPAYLOAD=<orvessa.exe> -DSETTINGS=<version.nsh>
;          -DICON=<orvessa.ico> -DOUTFILE=<setup.exe> orvessa.nsi
; The build does this (installer/CMakeLists.txt); SETTINGS holds the values
; of the version record, configured from the top CMakeLists.txt.
;
; The output depends on nothing but these inputs: makensis writes no date of
; its own (it reads no SOURCE_DATE_EPOCH and needs none), and SetDateSave off
; below keeps the payload's file time out.

Unicode true
Target amd64-unicode
!include "${SETTINGS}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvessa"
; The program's main window, by its class and caption.
!define WINDOW_CLASS "TForm1"
!define WINDOW_CAPTION "Zelvina"
; Exit code of a silent run that met the program running.
!define EXIT_PROGRAM_RUNNING 3

Name "${ORVESSA_PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Orvessa"
; An earlier installation is replaced where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${ORVESSA_COMPANY}"
; The installed file gets the time of its installation instead of the build
; folder's time of orvessa.exe, which would make two builds differ.
SetDateSave off

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\orvessa.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

LangString ProgramRunning ${LANG_RUSSIAN} "Orvessa сейчас открыта. Закройте её окно и нажмите «Повтор»; «Отмена» прервёт работу, ничего не меняя."

VIProductVersion "${ORVESSA_FILE_VERSION}"
VIFileVersion "${ORVESSA_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${ORVESSA_PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${ORVESSA_PRODUCT_VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${ORVESSA_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${ORVESSA_PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${ORVESSA_COMPANY}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "${ORVESSA_COPYRIGHT}"

; Returns once the program is not running. While it runs, asks the user to
; close it; a silent run, and a user who cancels, end here with nothing changed.
!macro DEFINE_WAIT_FOR_PROGRAM_CLOSED prefix
Function ${prefix}WaitForProgramClosed
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_CAPTION}"
    ${If} $0 = 0
      Return
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" IDRETRY +3
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_PROGRAM_CLOSED ""
!insertmacro DEFINE_WAIT_FOR_PROGRAM_CLOSED "un."

Function .onInit
  Call WaitForProgramClosed
FunctionEnd

Function un.onInit
  Call un.WaitForProgramClosed
FunctionEnd

Section
  ; The program may have been started while the pages were shown.
  Call WaitForProgramClosed
  SetOutPath "$INSTDIR"
  File "/oname=orvessa.exe" "${PAYLOAD}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Orvessa.lnk" "$INSTDIR\orvessa.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${ORVESSA_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${ORVESSA_FILE_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${ORVESSA_COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvessa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The user's remembered inputs (HKCU\Software\Veltamir) are the user's and
; stay; only what the installer put in place goes.
Section "Uninstall"
  Delete "$INSTDIR\orvessa.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Orvessa.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
