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
;          -DDESCRIBE_UNINSTALLER=<describe-uninstaller.py>
;          [-DSIGN_UNINSTALLER=<command>] -DOUTFILE=<setup.exe> orvessa.nsi
; The build does this (installer/CMakeLists.txt); SETTINGS holds the values
; of the version record, configured from the top CMakeLists.txt.
; DESCRIBE_UNINSTALLER gives the uninstaller a FileDescription of its own
; (ORVESSA_UNINSTALLER_DESCRIPTION in its environment): makensis builds it
; with the setup's version record. SIGN_UNINSTALLER, when given, is run on the
; uninstaller after that and before it is packed, with its path in place of
; %1: the release signs it there.
;
; The output depends on nothing but these inputs: makensis writes no date of
; its own (it reads no SOURCE_DATE_EPOCH and needs none), and SetDateSave off
; below keeps the payload's file time out.
;
; Exit codes (README.md lists them for packagers):
;   0  done
;   1  the user cancelled at a page: nothing changed (NSIS's own code)
;   2  the file fails its own integrity check at start (NSIS's own code)
;   3  the program runs, or its file is held open: nothing changed
;   4  a newer version is installed and stays: nothing changed
;   5  a file or the entry could not be written, or whether the folder is the
;      installed one could not be told: the installed copy, if any, is where
;      it was and works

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
!define EXIT_WRITE_FAILED 5
; The uninstaller's name is ours alone: a folder may hold another program's
; "uninstall.exe". Earlier versions of this setup wrote that name.
!define UNINSTALLER "orvessa-uninstall.exe"
!define OLD_UNINSTALLER "uninstall.exe"
; How long the uninstaller's copy waits for the uninstaller to end.
!define UNINSTALLER_END_BOUND_MS 30000
; The switch of a silent uninstall that removes the remembered inputs too.
!define REMOVE_INPUTS_SWITCH "/REMOVE-INPUTS"
!define INPUTS_KEY "Software\Veltamir\ZLuna"
!define INPUTS_PARENT_KEY "Software\Veltamir"
; Access rights and flags of the Win32 calls below.
!define SYNCHRONIZE 0x00100000
!define GENERIC_READ 0x80000000
!define GENERIC_WRITE_AND_DELETE 0x40010000
!define FILE_READ_ATTRIBUTES 0x80
!define FILE_SHARE_READ_WRITE 3
!define FILE_SHARE_READ_WRITE_DELETE 7
!define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
!define OPEN_EXISTING 3
!define INVALID_HANDLE_VALUE -1
!define ERROR_FILE_NOT_FOUND 2
!define ERROR_PATH_NOT_FOUND 3
!define ERROR_ACCESS_DENIED 5
!define BY_HANDLE_FILE_INFORMATION_SIZE 52
!define MOVEFILE_REPLACE_EXISTING_WRITE_THROUGH 9
!define STARTUPINFO_SIZE 104
!define PROCESS_INFORMATION_SIZE 24
!define WS_CHILD_VISIBLE_TABSTOP_AUTOCHECKBOX 0x50010003
; SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION: to wait on a process and
; to learn that a handle is one to a process.
!define SYNCHRONIZE_AND_QUERY 0x00101000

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

; "= 0": a step that fails stops the build instead of packing an uninstaller
; without its description or its signature.
!ifdef SIGN_UNINSTALLER
  !uninstfinalize 'python3 "${DESCRIBE_UNINSTALLER}" "%1" && ${SIGN_UNINSTALLER}' = 0
!else
  !uninstfinalize 'python3 "${DESCRIBE_UNINSTALLER}" "%1"' = 0
!endif

; What is installed now, read before anything changes: its version, its
; folder (empty when nothing is), its uninstaller's file as its entry names
; it (empty when that is not one of ours in that folder), and how many levels
; of its folder its setup made (CreatedFolders below).
Var InstalledVersion
Var InstalledFolder
Var InstalledUninstaller
Var InstalledFolderLevels
; This setup's new files under names of their own until they are complete,
; and whether $INSTDIR is the installed folder, by whatever path (1, 0, or
; SAME_FOLDER_UNKNOWN when that cannot be told).
Var NewProgram
Var NewUninstaller
Var SameFolder
!define SAME_FOLDER_UNKNOWN 2
; How many levels of $INSTDIR, from itself up, this setup is making.
Var CreatedLevels
; The uninstaller's: whether the remembered inputs go too, and the check box
; that asks; the entry's CreatedFolders as it was at the start, when the entry
; named this folder (else 0), and whether its own file is left for a copy of
; it to remove (un.RemoveThisFileAfterExit).
Var RemoveInputs
Var RemoveInputsBox
Var FolderLevels
Var RemoveAfterExit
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
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.AddRemoveInputsBox
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.ReadRemoveInputsBox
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
LangString WriteFailed ${LANG_RUSSIAN} "Не удалось записать Orvessa в папку$\r$\n$INSTDIR$\r$\n$\r$\nВ эту папку нельзя писать, или на диске нет места. Установка прервана; Orvessa, установленная раньше, осталась на месте и работает.$\r$\n$\r$\nОсвободите место или выберите папку, в которую можно писать (ключ /D=), и запустите установку снова."
LangString SameFolderUnknown ${LANG_RUSSIAN} "Не удалось прочитать файл в папке установленной Orvessa$\r$\n$InstalledFolder$\r$\n$\r$\nЕго, видимо, держит другая программа (например, антивирус), поэтому нельзя узнать, та же ли это папка, что и$\r$\n$INSTDIR$\r$\n$\r$\nУстановка прервана; Orvessa, установленная раньше, осталась на месте и работает.$\r$\n$\r$\nЗапустите установку снова чуть позже."
LangString OldUninstallerStays ${LANG_RUSSIAN} "Orvessa перенесена в папку$\r$\n$INSTDIR$\r$\n$\r$\nПрежнюю программу удаления не удалось удалить:$\r$\n$InstalledUninstaller$\r$\n$\r$\nУстановленную Orvessa она не тронет, она удалит только свои файлы. Удалите этот файл сами, когда его освободит программа, которая его держит."
LangString RemoveInputsText ${LANG_RUSSIAN} "Удалить также сохранённые имена и даты рождения"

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

; Removes the folder and the parents of it that its setup made (the given
; number of levels, from the folder up), each only while it is empty: a file
; that someone else put there keeps it, and so its parents.
;   Push <folder>, Push <levels>, Call [un.]RemoveCreatedFolders
!macro DEFINE_REMOVE_CREATED_FOLDERS prefix
Function ${prefix}RemoveCreatedFolders
  Exch $1  ; the levels
  Exch
  Exch $0  ; the folder
  IntOp $1 $1 + 0
  ${DoWhile} $1 > 0
    ClearErrors
    RMDir "$0"
    ${IfThen} ${Errors} ${|} ${Break} ${|}
    ${GetParent} "$0" $0
    ${IfThen} $0 == "" ${|} ${Break} ${|}
    IntOp $1 $1 - 1
  ${Loop}
  Pop $0
  Pop $1
FunctionEnd
!macroend
!insertmacro DEFINE_REMOVE_CREATED_FOLDERS ""
!insertmacro DEFINE_REMOVE_CREATED_FOLDERS "un."

; Whether two paths are spelt alike: the same once each is made full
; (GetFullPathName reads "/" as "\", drops doubled separators, "." and "..")
; and has lost its trailing separators, compared without regard to case, as
; Windows compares names. Two such paths name one folder; other spellings of
; one folder (a link, a second drive letter, a share) are not found here.
;   Push <path>, Push <path>, Call [un.]AreSpeltAlike, Pop <1 or 0>
!macro DEFINE_ARE_SPELT_ALIKE prefix
Function ${prefix}NormalisedPath
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${IfThen} $2 <> 0 ${|} StrCpy $0 $1 ${|}
  ${Do}
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != "\" ${|} ${Break} ${|}
    StrCpy $0 $0 -1
  ${Loop}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function ${prefix}AreSpeltAlike
  Call ${prefix}NormalisedPath
  Exch
  Call ${prefix}NormalisedPath
  Exch $0
  Exch
  Exch $1
  ${If} $0 == $1
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro DEFINE_ARE_SPELT_ALIKE ""
!insertmacro DEFINE_ARE_SPELT_ALIKE "un."

; How many levels of the folder, from itself up, are not there yet: the
; folders that SetOutPath is about to make.
;   Push <folder>, Call CountMissingLevels, Pop <levels>
Function CountMissingLevels
  Exch $0
  Push $1
  StrCpy $1 0
  ${DoUntil} $0 == ""
    ${IfThen} ${FileExists} "$0\*.*" ${|} ${Break} ${|}
    IntOp $1 $1 + 1
    ${GetParent} "$0" $0
  ${Loop}
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

; Sets $InstalledUninstaller to the file that the entry's command starts,
; when that is one of our uninstallers in the installed folder. Only such a
; file is ever removed as the old uninstaller: a command naming anything else
; is not ours to follow.
!macro MATCH_INSTALLED_UNINSTALLER command name
  StrCpy $1 '"$InstalledFolder\${name}"'
  StrLen $2 $1
  StrCpy $2 ${command} $2
  ${IfThen} $2 == $1 ${|} StrCpy $InstalledUninstaller "$InstalledFolder\${name}" ${|}
!macroend

Function .onInit
  ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $InstalledFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegDWORD $InstalledFolderLevels HKCU "${UNINSTALL_KEY}" "CreatedFolders"
  ; An entry of a version that did not record it: its folder stays.
  IntOp $InstalledFolderLevels $InstalledFolderLevels + 0
  StrCpy $InstalledUninstaller ""
  ${If} $InstalledFolder != ""
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "UninstallString"
    !insertmacro MATCH_INSTALLED_UNINSTALLER $0 "${OLD_UNINSTALLER}"
    !insertmacro MATCH_INSTALLED_UNINSTALLER $0 "${UNINSTALLER}"
  ${EndIf}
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

; Sets $SameFolder to 1 when $INSTDIR is the installed folder, by whatever
; path, to 0 when it is another folder, and to SAME_FOLDER_UNKNOWN when that
; cannot be told. Paths spelt alike (AreSpeltAlike) name one folder. Other
; paths cannot tell: a symbolic link, a junction, a second drive letter
; (subst, a mapped drive) or a share reach one folder by many spellings, and
; taking two for two folders would remove the new copy as the old one. So a
; mark written into $INSTDIR is looked for in the installed folder; its text
; is new for this run, so a file of that name found there by chance does not
; count, and a wrong "not the same" is impossible while the mark can be read.
; A mark that is there but cannot be read (a scanner or a sync client holds
; the fresh file) tells nothing either way. Sets the error flag when the mark
; cannot be written.
Function FindWhetherSameFolder
  StrCpy $SameFolder 0
  ${If} $InstalledFolder != ""
    Push "$INSTDIR"
    Push "$InstalledFolder"
    Call AreSpeltAlike
    Pop $SameFolder
    ${If} $SameFolder = 1
      ClearErrors
      Return
    ${EndIf}
  ${EndIf}
  ClearErrors
  GetTempFileName $0 "$INSTDIR"
  IfErrors done
  System::Call 'kernel32::GetCurrentProcessId() i .r1'
  System::Call 'kernel32::GetTickCount() i .r2'
  StrCpy $1 "Orvessa setup $1 $2 $0"
  FileOpen $2 "$0" w
  IfErrors removed
  FileWrite $2 "$1"
  FileClose $2
  IfErrors removed
  ${If} $InstalledFolder != ""
    ${GetFileName} "$0" $3
    ; Opened as FileOpen opens a file to read, but saying why it cannot be:
    ; only a mark that is not there says "another folder".
    System::Call 'kernel32::CreateFileW(w "$InstalledFolder\$3", i ${GENERIC_READ}, i ${FILE_SHARE_READ_WRITE}, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r2 ?e'
    Pop $5
    ${If} $2 P<> ${INVALID_HANDLE_VALUE}
      ClearErrors
      FileRead $2 $4
      ${If} ${Errors}
        StrCpy $SameFolder ${SAME_FOLDER_UNKNOWN}
      ${ElseIf} $4 == $1
        StrCpy $SameFolder 1
      ${EndIf}
      FileClose $2
    ${ElseIf} $5 <> ${ERROR_FILE_NOT_FOUND}
    ${AndIf} $5 <> ${ERROR_PATH_NOT_FOUND}
      StrCpy $SameFolder ${SAME_FOLDER_UNKNOWN}
    ${EndIf}
  ${EndIf}
  Delete "$0"
  ClearErrors
  Return
removed:
  Delete "$0"
  SetErrors
done:
FunctionEnd

; Removes what this setup has written so far and is not part of the
; installed copy: its new files under their own names, and in a folder other
; than the installed one the files it moved into place, then the folders it
; made, while they are empty. The installed folder itself is not this run's
; to remove.
Function RemoveNewCopy
  ; $INSTDIR has been this process's current folder since SetOutPath, and
  ; no process can remove its current folder: the setup leaves it first.
  SetOutPath "$TEMP"
  ${IfThen} $NewProgram != "" ${|} Delete "$NewProgram" ${|}
  ${IfThen} $NewUninstaller != "" ${|} Delete "$NewUninstaller" ${|}
  ${If} $SameFolder <> 1
    Push "$INSTDIR"
    Push $CreatedLevels
    Call RemoveCreatedFolders
  ${EndIf}
FunctionEnd

; NSIS's own question about a file it cannot write ends the setup here when
; the user chooses to stop.
Function .onInstFailed
  Call RemoveNewCopy
FunctionEnd

; Moves a complete new file to its name, replacing what is there. Its name for
; RemoveNewCopy follows it, except in the installed folder, where it is now
; part of the installed copy.
!macro PLACE_NEW_FILE variable name
  System::Call 'kernel32::MoveFileExW(w "${variable}", w "$INSTDIR\${name}", i ${MOVEFILE_REPLACE_EXISTING_WRITE_THROUGH}) i .r0'
  IntCmp $0 0 write_failed
  StrCpy ${variable} "$INSTDIR\${name}"
  ${IfThen} $SameFolder = 1 ${|} StrCpy ${variable} "" ${|}
!macroend

; Adds a file's size in bytes to a total.
!macro ADD_FILE_SIZE total file
  FileOpen $0 "${file}" r
  FileSeek $0 0 END $1
  FileClose $0
  IntOp ${total} ${total} + $1
!macroend

; Nothing of the installed copy is touched before the new one is complete and
; every write of it has succeeded: the files are written under names of their
; own, then moved to theirs, then the shortcut and the entry are written, and
; only then does an installed copy in another folder go. A write that fails
; (a folder that cannot be made or written, a full disk, a read-only share)
; ends the setup with EXIT_WRITE_FAILED, having removed what it wrote: NSIS
; in silent mode answers its own "cannot write" question with Ignore and goes
; on, so each write is checked here.
Section
  ; The program may have been started while the pages were shown.
  Push "$INSTDIR\orvessa.exe"
  ${If} $InstalledFolder != ""
    Push "$InstalledFolder\orvessa.exe"
  ${Else}
    Push ""
  ${EndIf}
  Call WaitForProgramClosed

  Push "$INSTDIR"
  Call CountMissingLevels
  Pop $CreatedLevels
  StrCpy $NewProgram ""
  StrCpy $NewUninstaller ""
  StrCpy $SameFolder 0
  ; The exit code of a stop at NSIS's own question, too; 0 once all is written.
  SetErrorLevel ${EXIT_WRITE_FAILED}
  ; NSIS's File, when a write fails partway (a full disk), shows a box of
  ; its own and ends the setup before this script can say that the earlier
  ; copy is in place. So the program is unpacked into the setup's own
  ; temporary folder, which NSIS needs for itself anyway, and copied from
  ; there by a call whose failure is this script's to handle.
  InitPluginsDir
  ClearErrors
  File "/oname=$PLUGINSDIR\orvessa.exe" "${PAYLOAD}"
  IfErrors write_failed
  SetOutPath "$INSTDIR"
  IfErrors write_failed
  GetTempFileName $NewProgram "$INSTDIR"
  IfErrors write_failed
  System::Call 'kernel32::CopyFileW(w "$PLUGINSDIR\orvessa.exe", w "$NewProgram", i 0) i .r0'
  Delete "$PLUGINSDIR\orvessa.exe"
  IntCmp $0 0 write_failed
  ClearErrors
  GetTempFileName $NewUninstaller "$INSTDIR"
  IfErrors write_failed
  WriteUninstaller "$NewUninstaller"
  IfErrors write_failed
  Call FindWhetherSameFolder
  IfErrors write_failed
  IntCmp $SameFolder ${SAME_FOLDER_UNKNOWN} same_folder_unknown
  !insertmacro PLACE_NEW_FILE $NewProgram "orvessa.exe"
  !insertmacro PLACE_NEW_FILE $NewUninstaller "${UNINSTALLER}"
  ${If} $SameFolder = 1
    ; Reached by another path, the installation stays under its entry's one:
    ; the path its folder levels count on, and that it is known to work by.
    StrCpy $INSTDIR "$InstalledFolder"
    ${IfThen} $InstalledFolderLevels > $CreatedLevels ${|} StrCpy $CreatedLevels $InstalledFolderLevels ${|}
  ${EndIf}
  ClearErrors
  CreateShortcut "$SMPROGRAMS\Orvessa.lnk" "$INSTDIR\orvessa.exe"
  IfErrors write_failed

  ; The size of the files this setup wrote: the folder may hold the user's.
  StrCpy $2 0
  !insertmacro ADD_FILE_SIZE $2 "$INSTDIR\orvessa.exe"
  !insertmacro ADD_FILE_SIZE $2 "$INSTDIR\${UNINSTALLER}"
  IntOp $2 $2 + 1023
  IntOp $2 $2 / 1024
  ${GetTime} "" "L" $3 $4 $5 $6 $7 $8 $9
  ClearErrors
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${ORVESSA_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${ORVESSA_FILE_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${ORVESSA_COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "${ORVESSA_DESCRIPTION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ORVESSA_SECURE_HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${ORVESSA_SECURE_HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLUpdateInfo" "${ORVESSA_SECURE_HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvessa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; "_?=" runs the uninstaller where it is instead of from a copy of itself
  ; that returns at once: whoever starts these commands gets the real exit code.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  ; The day of this installation, as the list of installed programs reads it.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$5$4$3"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $2
  ; How many levels of the folder, from itself up, this setup (or the one it
  ; replaced in place) made: the uninstaller and a later move remove those,
  ; while empty, and no folder that was there before.
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "CreatedFolders" $CreatedLevels
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Both copies are complete; the entry, half written, may name either.
  IfErrors entry_failed

  ; An installation into another folder (/D= or the folder page of a later
  ; version) takes the place of the earlier one: now that the new copy is in
  ; place and has the entry, the old one goes, so no copy is left without an
  ; entry. Only its files go, and its folders only as far as its setup made
  ; them and they are empty.
  ${If} $InstalledFolder != ""
    ${If} $SameFolder = 1
      ; An earlier version's uninstaller of the old name, replaced by ours.
      ${If} $InstalledUninstaller == "$InstalledFolder\${OLD_UNINSTALLER}"
        Delete "$InstalledUninstaller"
      ${EndIf}
    ${Else}
      Delete "$InstalledFolder\orvessa.exe"
      ${IfThen} $InstalledUninstaller != "" ${|} Delete "$InstalledUninstaller" ${|}
      Push "$InstalledFolder"
      Push $InstalledFolderLevels
      Call RemoveCreatedFolders
      ; Held open by another program, say. Left there, it removes only its
      ; own files (the uninstaller's section), but the user is told; a
      ; silent run has installed all the same, and ends with 0.
      ${If} $InstalledUninstaller != ""
      ${AndIf} ${FileExists} "$InstalledUninstaller"
      ${AndIfNot} ${Silent}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(OldUninstallerStays)"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  SetErrorLevel 0
  Return

same_folder_unknown:
  StrCpy $R0 "$(SameFolderUnknown)"
  Goto remove_new_copy
write_failed:
  StrCpy $R0 "$(WriteFailed)"
remove_new_copy:
  Call RemoveNewCopy
  Goto stop
entry_failed:
  StrCpy $R0 "$(WriteFailed)"
stop:
  ${IfNot} ${Silent}
    MessageBox MB_OK|MB_ICONSTOP "$R0"
  ${EndIf}
  !insertmacro QUIT_WITH ${EXIT_WRITE_FAILED}
SectionEnd

; Pushes what tells a folder from every other: its volume's serial number
; and its index on the volume, the same by whatever path the folder is
; reached; "" when the folder cannot be opened or the volume gives no index.
;   Push <folder>, Call un.FolderIdentity, Pop <identity>
Function un.FolderIdentity
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::CreateFileW(w r0, i ${FILE_READ_ATTRIBUTES}, i ${FILE_SHARE_READ_WRITE_DELETE}, p 0, i ${OPEN_EXISTING}, i ${FILE_FLAG_BACKUP_SEMANTICS}, p 0) p .r1'
  StrCpy $0 ""
  ${If} $1 P<> ${INVALID_HANDLE_VALUE}
    ; BY_HANDLE_FILE_INFORMATION: attributes and three times (7 DWORDs),
    ; the serial number, size (2), links, then the index (high, low).
    System::Call '*(&i${BY_HANDLE_FILE_INFORMATION_SIZE}) p .r2'
    System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
    ${If} $3 <> 0
      System::Call '*$2(i, i, i, i, i, i, i, i .r0, i, i, i, i .r3, i .r4)'
      ${If} $3 = 0
      ${AndIf} $4 = 0
        StrCpy $0 ""
      ${Else}
        StrCpy $0 "$0 $3 $4"
      ${EndIf}
    ${EndIf}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pushes 1 when the entry's InstallLocation is this uninstaller's folder
; ($INSTDIR), by whatever path, else 0: no entry, or the entry of a copy
; elsewhere. An uninstaller left behind by a move that could not delete it,
; or one in a copied folder, has only its own files to remove; the entry and
; the shortcut are the installed copy's.
;   Call un.EntryNamesThisFolder, Pop <1 or 0>
Function un.EntryNamesThisFolder
  Push $0
  Push $1
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 0
  ${If} $0 != ""
    Push "$0"
    Push "$INSTDIR"
    Call un.AreSpeltAlike
    Pop $1
    ${If} $1 <> 1
      Push "$0"
      Call un.FolderIdentity
      Pop $0
      Push "$INSTDIR"
      Call un.FolderIdentity
      Pop $1
      ${If} $0 != ""
      ${AndIf} $0 == $1
        StrCpy $1 1
      ${Else}
        StrCpy $1 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Exch $1
  Exch
  Pop $0
FunctionEnd

; The uninstaller runs from the folder it removes, and Windows deletes no
; file that a process runs. So it ends by starting a copy of itself from the
; temporary folder, with /REMOVE-AFTER=<a handle to this process> and
; /FOLDERS=<the entry's CreatedFolders>: that copy waits for this process to
; end, then deletes the uninstaller and the folders the setup made, if empty.
; The copy cannot delete its own file either: it asks Windows to at the next
; restart, as NSIS does for the copy it runs an uninstaller from (allowed
; only with administrator rights; else the temporary folder's cleanup takes it).
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVE-AFTER=" $1
  ${IfNot} ${Errors}
    ; Only a handle to a process is waited on, and not for ever: an
    ; uninstaller that has not ended by then keeps its file, which the
    ; temporary folder's cleanup cannot take, but nothing hangs.
    System::Call 'kernel32::GetProcessId(p r1) i .r2'
    ${If} $2 <> 0
      System::Call 'kernel32::WaitForSingleObject(p r1, i ${UNINSTALLER_END_BOUND_MS})'
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/FOLDERS=" $2
    Delete "$INSTDIR\${UNINSTALLER}"
    Push "$INSTDIR"
    Push $2
    Call un.RemoveCreatedFolders
    Delete /REBOOTOK "$EXEPATH"
    !insertmacro QUIT_WITH 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "${REMOVE_INPUTS_SWITCH}" $1
  ${If} ${Errors}
    StrCpy $RemoveInputs 0
  ${Else}
    StrCpy $RemoveInputs 1
  ${EndIf}
  ; Read now, while the entry is there: a second uninstaller started beside
  ; this one may remove it, and the count with it, before this one goes on.
  StrCpy $FolderLevels 0
  Call un.EntryNamesThisFolder
  Pop $1
  ${If} $1 = 1
    ReadRegDWORD $FolderLevels HKCU "${UNINSTALL_KEY}" "CreatedFolders"
    IntOp $FolderLevels $FolderLevels + 0
  ${EndIf}
  Push "$INSTDIR\orvessa.exe"
  Push ""
  Call un.WaitForProgramClosed
FunctionEnd

; The copy is told which process to wait for by a handle, never by its id:
; once a process has ended and the last handle to it is closed, its id may
; name another one. This process duplicates a handle to itself, inheritable,
; and starts the copy with inherited handles, so the copy holds that handle
; from its first instruction; it was duplicated while this process ran (it is
; this process that calls CreateProcess), and Windows keeps a process object,
; and so its id, for as long as a handle to it is open. Whatever the order in
; which the two run on, the copy's handle can only be this process's.
Function un.RemoveThisFileAfterExit
  GetTempFileName $R0
  CopyFiles /SILENT "$EXEPATH" "$R0"
  System::Call 'kernel32::GetCurrentProcess() p .r0'
  System::Call 'kernel32::DuplicateHandle(p r0, p r0, p r0, *p .r1, i ${SYNCHRONIZE_AND_QUERY}, i 1, i 0) i .r2'
  StrCpy $5 0
  ${If} $2 <> 0
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $3
    System::Call '*$3(i ${STARTUPINFO_SIZE})'
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $4
    StrCpy $R1 '"$R0" /REMOVE-AFTER=$1 /FOLDERS=$FolderLevels _?=$INSTDIR'
    ; Started in the temporary folder: a process's current folder cannot
    ; be removed.
    System::Call 'kernel32::CreateProcessW(p 0, w R1, p 0, p 0, i 1, i 0, p 0, w "$TEMP", p r3, p r4) i .r5'
    ${If} $5 <> 0
      System::Call '*$4(p .r6, p .r7)'
      System::Call 'kernel32::CloseHandle(p r6)'
      System::Call 'kernel32::CloseHandle(p r7)'
    ${EndIf}
    System::Free $3
    System::Free $4
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  ${If} $5 = 0
    ; Without the copy the file and the folder go at the next restart.
    Delete "$R0"
    Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
    ${IfThen} $FolderLevels > 0 ${|} RMDir /REBOOTOK "$INSTDIR" ${|}
  ${EndIf}
FunctionEnd

; The check box on the confirm page, under the folder's field and as wide as
; the page's text, in the page's font: unticked unless the switch asked. An
; uninstall before a reinstall wants the inputs back.
!macro CONTROL_RECT page id left top right bottom
  GetDlgItem $0 ${page} ${id}
  System::Call '*(i, i, i, i) p .r1'
  System::Call 'user32::GetWindowRect(p r0, p r1)'
  System::Call 'user32::MapWindowPoints(p 0, p ${page}, p r1, i 2)'
  System::Call '*$1(i .${left}, i .${top}, i .${right}, i .${bottom})'
  System::Free $1
!macroend

Function un.AddRemoveInputsBox
  FindWindow $9 "#32770" "" $HWNDPARENT
  !insertmacro CONTROL_RECT $9 1006 r2 r3 r4 r5
  !insertmacro CONTROL_RECT $9 1000 r5 r6 r7 r8
  IntOp $7 $8 - $6  ; the field's height
  IntOp $6 $8 + $7  ; a field's height below it
  IntOp $4 $4 - $2  ; the text's width
  System::Call 'user32::CreateWindowExW(i 0, w "Button", w "$(RemoveInputsText)", i ${WS_CHILD_VISIBLE_TABSTOP_AUTOCHECKBOX}, i r2, i r6, i r4, i r7, p r9, p 0, p 0, p 0) p .r0'
  StrCpy $RemoveInputsBox $0
  GetDlgItem $1 $9 1000
  SendMessage $1 ${WM_GETFONT} 0 0 $1
  SendMessage $RemoveInputsBox ${WM_SETFONT} $1 1
  ${If} $RemoveInputs = 1
    SendMessage $RemoveInputsBox ${BM_SETCHECK} ${BST_CHECKED} 0
  ${EndIf}
FunctionEnd

Function un.ReadRemoveInputsBox
  SendMessage $RemoveInputsBox ${BM_GETCHECK} 0 0 $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $RemoveInputs 1
  ${Else}
    StrCpy $RemoveInputs 0
  ${EndIf}
FunctionEnd

; Only what the setup put in place goes. The user's remembered inputs
; (HKCU\Software\Veltamir\ZLuna) stay unless the user asked (the check box,
; or REMOVE_INPUTS_SWITCH in a silent run): a reinstall wants them back.
Section "Uninstall"
  Push "$INSTDIR\orvessa.exe"
  Push ""
  Call un.WaitForProgramClosed
  Delete "$INSTDIR\orvessa.exe"
  ${If} ${FileExists} "$INSTDIR\orvessa.exe"
    ; Taken between the check and now: the entry stays for another try.
    !insertmacro QUIT_WITH ${EXIT_PROGRAM_RUNNING}
  ${EndIf}
  ; Asked again now: a setup may have moved the installation meanwhile.
  Call un.EntryNamesThisFolder
  Pop $0
  ${If} $0 = 1
    Delete "$SMPROGRAMS\Orvessa.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${If} $RemoveInputs = 1
      DeleteRegKey HKCU "${INPUTS_KEY}"
      ; The company's key too, when nothing else is left in it.
      EnumRegValue $0 HKCU "${INPUTS_PARENT_KEY}" 0
      ${If} $0 == ""
        DeleteRegKey /ifempty HKCU "${INPUTS_PARENT_KEY}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; Run from a copy (started without "_?="), this is not the running file.
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $RemoveAfterExit 1
  ${Else}
    Push "$INSTDIR"
    Push $FolderLevels
    Call un.RemoveCreatedFolders
  ${EndIf}
SectionEnd

; Once the window is about to close (after "Закрыть", or at the end of a
; silent run): the copy's wait on this process is then a short one.
Function un.onUninstSuccess
  ${If} $RemoveAfterExit = 1
    Call un.RemoveThisFileAfterExit
  ${EndIf}
FunctionEnd
