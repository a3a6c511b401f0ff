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
;          -DICON=<setup.ico> -DWIZARD_BITMAP=<setup-wizard.bmp>
;          [-DSIGN_UNINSTALLER=<command>] -DOUTFILE=<setup.exe> orvessa.nsi
; The build does this (installer/CMakeLists.txt); SETTINGS holds the values
; of the version record, configured from the top CMakeLists.txt.
; SIGN_UNINSTALLER, when given, is run on the uninstaller before it is
; packed, with its path in place of %1: the release signs it there.
;
; The output depends on nothing but these inputs: makensis writes no date of
; its own (it reads no SOURCE_DATE_EPOCH and needs none), and SetDateSave off
; below keeps the payload's file time out.
;
; Exit codes of a silent run (and of a run the user cancelled at a question):
;   0  done
;   3  the program runs, or its file is held open: nothing changed
;   4  a newer version is installed and stays: nothing changed

Unicode true
Target amd64-unicode
!include "${SETTINGS}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvessa"
!define EXIT_PROGRAM_RUNNING 3
!define EXIT_NEWER_INSTALLED 4
; Access rights and flags of the Win32 calls below.
!define SYNCHRONIZE 0x00100000
!define GENERIC_WRITE_AND_DELETE 0x40010000
!define OPEN_EXISTING 3
!define INVALID_HANDLE_VALUE -1
!define ERROR_ACCESS_DENIED 5

Name "${ORVESSA_PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
; Windows draws the pages at the screen's own scale instead of stretching a
; 96-dpi bitmap of them.
ManifestDPIAware true
InstallDir "$LOCALAPPDATA\Programs\Orvessa"
; An earlier installation is replaced where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${ORVESSA_COMPANY}"
; The installed file gets the time of its installation instead of the build
; folder's time of orvessa.exe, which would make two builds differ.
SetDateSave off

!ifdef SIGN_UNINSTALLER
  !uninstfinalize '${SIGN_UNINSTALLER}'
!endif

; What is installed now, read before anything changes: its version and its
; folder (empty when nothing is).
Var InstalledVersion
Var InstalledFolder
; The welcome page's text, which depends on what is installed.
Var WelcomeText

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(FinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\orvessa.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

LangString WelcomeTitle ${LANG_RUSSIAN} "Установка Orvessa ${ORVESSA_FILE_VERSION}"
LangString FirstInstallText ${LANG_RUSSIAN} "Orvessa — астрологическое предсказание любви и совместимость по имени.$\r$\n$\r$\nПрограмма будет установлена для вас (права администратора не нужны) в папку$\r$\n$INSTDIR$\r$\n$\r$\nВерсия: ${ORVESSA_FILE_VERSION}.$\r$\n$\r$\nНажмите «Установить», чтобы продолжить."
LangString UpgradeText ${LANG_RUSSIAN} "Orvessa будет обновлена с версии $InstalledVersion до версии ${ORVESSA_FILE_VERSION}.$\r$\n$\r$\nВведённые имена и даты сохранятся.$\r$\n$\r$\nНажмите «Установить», чтобы продолжить."
LangString ReinstallText ${LANG_RUSSIAN} "Orvessa ${ORVESSA_FILE_VERSION} уже установлена; она будет установлена заново.$\r$\n$\r$\nВведённые имена и даты сохранятся.$\r$\n$\r$\nНажмите «Установить», чтобы продолжить."
LangString DowngradeText ${LANG_RUSSIAN} "Установленная Orvessa $InstalledVersion будет заменена более старой версией ${ORVESSA_FILE_VERSION}.$\r$\n$\r$\nВведённые имена и даты сохранятся.$\r$\n$\r$\nНажмите «Установить», чтобы продолжить."
LangString DowngradeQuestion ${LANG_RUSSIAN} "Установлена более новая версия Orvessa: $InstalledVersion.$\r$\n$\r$\nЗаменить её более старой версией ${ORVESSA_FILE_VERSION}?"
LangString FinishTitle ${LANG_RUSSIAN} "Orvessa ${ORVESSA_FILE_VERSION} установлена"
LangString FinishText ${LANG_RUSSIAN} "Orvessa есть в меню «Пуск». Нажмите «Готово», чтобы закрыть программу установки."
LangString ProgramRunning ${LANG_RUSSIAN} "Orvessa сейчас работает. Закройте её и нажмите «Повтор»; «Отмена» прервёт работу, ничего не меняя."
LangString ProgramFileBusy ${LANG_RUSSIAN} "Файл $2 сейчас занят другой программой. Закройте её и нажмите «Повтор»; «Отмена» прервёт работу, ничего не меняя."

VIProductVersion "${ORVESSA_FILE_VERSION}"
VIFileVersion "${ORVESSA_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${ORVESSA_PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${ORVESSA_PRODUCT_VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${ORVESSA_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${ORVESSA_PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${ORVESSA_COMPANY}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "${ORVESSA_COPYRIGHT}"

; Ends a run that has changed nothing, with the given exit code.
!macro QUIT_WITH code
  SetErrorLevel ${code}
  Quit
!macroend

; Returns once the program is not running and none of the given files
; (orvessa.exe of the folders concerned, "" for none) is held open by
; anyone. The program says it runs by a mutex it holds for its whole life,
; so a program whose window is gone still counts; a file held open is one
; that could not be replaced. While either holds, asks the user to close the
; program; a silent run, and a user who cancels, end here with nothing changed.
!macro DEFINE_WAIT_FOR_PROGRAM_CLOSED prefix
Function ${prefix}WaitForProgramClosed
  Exch $R8  ; the second file
  Exch
  Exch $R9  ; the first file
  Push $0
  Push $1
  Push $2
  Push $3
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${ORVESSA_RUNNING_MUTEX}") p .r0 ?e'
    Pop $1  ; the call's last error
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      StrCpy $1 "$(ProgramRunning)"
    ${ElseIf} $1 = ${ERROR_ACCESS_DENIED}
      ; There, but not ours to open: the program runs as administrator.
      StrCpy $1 "$(ProgramRunning)"
    ${Else}
      StrCpy $1 ""
      StrCpy $2 $R9
      StrCpy $3 $R8
      ${Do}
        ${If} $2 != ""
        ${AndIf} ${FileExists} "$2"
          ; Write and delete access, shared with no one: refused while any
          ; process runs the file or has it open.
          System::Call 'kernel32::CreateFileW(w r2, i ${GENERIC_WRITE_AND_DELETE}, i 0, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r0'
          ${If} $0 P= ${INVALID_HANDLE_VALUE}
            StrCpy $1 "$(ProgramFileBusy)"
            ${Break}
          ${EndIf}
          System::Call 'kernel32::CloseHandle(p r0)'
        ${EndIf}
        ${IfThen} $3 == "" ${|} ${Break} ${|}
        StrCpy $2 $3
        StrCpy $3 ""
      ${Loop}
    ${EndIf}
    ${If} $1 == ""
      Pop $3
      Pop $2
      Pop $1
      Pop $0
      Pop $R9
      Pop $R8
      Return
    ${EndIf}
    ${If} ${Silent}
      !insertmacro QUIT_WITH ${EXIT_PROGRAM_RUNNING}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$1" IDRETRY`
      !insertmacro QUIT_WITH ${EXIT_PROGRAM_RUNNING}
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_PROGRAM_CLOSED ""
!insertmacro DEFINE_WAIT_FOR_PROGRAM_CLOSED "un."

; The folder's path in one spelling, for telling two folders apart: full,
; without a closing backslash, in short names where the volume has them.
!macro SAME_FOLDER_SPELLING out folder
  GetFullPathName /SHORT ${out} "${folder}"
  ${IfThen} ${out} == "" ${|} GetFullPathName ${out} "${folder}" ${|}
!macroend

Function .onInit
  ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $InstalledFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $InstalledVersion == ""
    StrCpy $WelcomeText "$(FirstInstallText)"
  ${Else}
    ${VersionCompare} "$InstalledVersion" "${ORVESSA_FILE_VERSION}" $0
    ${If} $0 = 0
      StrCpy $WelcomeText "$(ReinstallText)"
    ${ElseIf} $0 = 2
      StrCpy $WelcomeText "$(UpgradeText)"
    ${Else}
      ; An older version over a newer one only when the user says so.
      ${If} ${Silent}
        !insertmacro QUIT_WITH ${EXIT_NEWER_INSTALLED}
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(DowngradeQuestion)" IDYES`
        !insertmacro QUIT_WITH ${EXIT_NEWER_INSTALLED}
      ${EndIf}
      StrCpy $WelcomeText "$(DowngradeText)"
    ${EndIf}
  ${EndIf}
  Push "$INSTDIR\orvessa.exe"
  ${If} $InstalledFolder != ""
    Push "$InstalledFolder\orvessa.exe"
  ${Else}
    Push ""
  ${EndIf}
  Call WaitForProgramClosed
FunctionEnd

Section
  ; The program may have been started while the pages were shown.
  Push "$INSTDIR\orvessa.exe"
  ${If} $InstalledFolder != ""
    Push "$InstalledFolder\orvessa.exe"
  ${Else}
    Push ""
  ${EndIf}
  Call WaitForProgramClosed
  SetOutPath "$INSTDIR"
  File "/oname=orvessa.exe" "${PAYLOAD}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Orvessa.lnk" "$INSTDIR\orvessa.exe"

  ; An installation into another folder (/D= or the folder page of a later
  ; version) takes the place of the earlier one: once the new copy is in
  ; place, the old one goes, so no copy is left without an entry.
  ${If} $InstalledFolder != ""
    !insertmacro SAME_FOLDER_SPELLING $0 "$InstalledFolder"
    !insertmacro SAME_FOLDER_SPELLING $1 "$INSTDIR"
    ${If} $0 != $1
      Delete "$InstalledFolder\orvessa.exe"
      Delete "$InstalledFolder\uninstall.exe"
      RMDir "$InstalledFolder"
    ${EndIf}
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${ORVESSA_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${ORVESSA_FILE_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${ORVESSA_COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "${ORVESSA_DESCRIPTION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ORVESSA_HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${ORVESSA_HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvessa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; "_?=" runs the uninstaller where it is instead of from a copy of itself
  ; that returns at once: whoever starts these commands gets the real exit code.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ; The day of this installation, as the list of installed programs reads it.
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller runs from the folder it removes, and Windows deletes no
; file that a process runs. So it ends by starting a copy of itself from the
; temporary folder, with /REMOVE-AFTER=<this process's id>: that copy waits
; for this process to end, then deletes uninstall.exe and the folder. The
; copy cannot delete its own file either: it asks Windows to at the next
; restart, as NSIS does for the copy it runs an uninstaller from (allowed
; only with administrator rights; else the temporary folder's cleanup takes it).
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVE-AFTER=" $1
  ${IfNot} ${Errors}
    IntOp $1 $1 + 0
    ; A process that has ended already cannot be opened, and needs no wait.
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2'
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i -1)'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete /REBOOTOK "$EXEPATH"
    !insertmacro QUIT_WITH 0
  ${EndIf}
  Push "$INSTDIR\orvessa.exe"
  Push ""
  Call un.WaitForProgramClosed
FunctionEnd

Function un.RemoveThisFileAfterExit
  GetTempFileName $R0
  CopyFiles /SILENT "$EXEPATH" "$R0"
  System::Call 'kernel32::GetCurrentProcessId() i .R1'
  ClearErrors
  Exec '"$R0" /REMOVE-AFTER=$R1 _?=$INSTDIR'
  ${If} ${Errors}
    ; Without the copy the file and the folder go at the next restart.
    Delete /REBOOTOK "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
FunctionEnd

; The user's remembered inputs (HKCU\Software\Veltamir) are the user's and
; stay; only what the installer put in place goes.
Section "Uninstall"
  Push "$INSTDIR\orvessa.exe"
  Push ""
  Call un.WaitForProgramClosed
  Delete "$INSTDIR\orvessa.exe"
  ${If} ${FileExists} "$INSTDIR\orvessa.exe"
    ; Taken between the check and now: the entry stays for another try.
    !insertmacro QUIT_WITH ${EXIT_PROGRAM_RUNNING}
  ${EndIf}
  Delete "$SMPROGRAMS\Orvessa.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Run from a copy (started without "_?="), this is not the running file.
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    Call un.RemoveThisFileAfterExit
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
