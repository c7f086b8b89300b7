; The CorvaneConvert installer, for a lab's PC and its IT: per machine into
; Program Files; the README and the manual beside the programs; the batch
; command on PATH (optional); the watch as a Windows service (optional). The
; switches of a silent install are in README.md ("The installer").
;
; makensis -DVERSION=1.0.0 -DGUI_PROGRAM=... -DBATCH_PROGRAM=... -DREADME=...
;          -DMANUAL=... -DICON=... -DOUTFILE=... installer.nsi
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be replaced ends the run, silent too, instead of being
; passed over with the old one left in place.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvaneConvert"
!define PRODUCT_KEY "Software\CorvaneConvert"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; Exit statuses of a silent run besides NSIS's own (1 cancelled, 2 aborted).
!define EXIT_USAGE 2
!define EXIT_RUNNING 3
!define EXIT_SERVICE 4

Name "CorvaneConvert ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\CorvaneConvert"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallDir"
BrandingText "CorvaneConvert ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "CorvaneConvert"
VIAddVersionKey "FileDescription" "CorvaneConvert ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "CorvaneConvert"
VIAddVersionKey "LegalCopyright" "CorvaneConvert"

Var ServiceFolders  ; separated by ;
Var ServiceDest
Var ServiceInterval
Var ServiceSettle
Var ServiceLog
Var ServiceAccount
Var ServicePassword
Var WantService     ; 1: install the service with the settings above
Var ServiceRan      ; 1: the service ran before the programs were replaced
Var ServiceControl  ; the program that stops and starts the service
Var MadeFolder      ; the highest folder above $INSTDIR that this install made
Var Field.Want
Var Field.Folders
Var Field.Dest
Var Field.Account
Var Field.Password

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
Page custom ServicePage ServicePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The position of $R1 in $R0, or -1, in $R2.
!macro FindFunction un
Function ${un}Find
  StrLen $R3 $R1
  StrLen $R4 $R0
  StrCpy $R2 0
  ${DoWhile} $R2 <= $R4
    StrCpy $R5 $R0 $R3 $R2
    ${If} $R5 == $R1
      Return
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  StrCpy $R2 -1
FunctionEnd
!macroend
!insertmacro FindFunction ""
!insertmacro FindFunction "un."

; The value of the switch $R8 ("/DEST=") on the command line in $R7, with the
; error flag when it is not there. The value ends at a blank, or at a quote
; when it is quoted, whole ("/DEST=D:\Lab Data") or after the = sign
; (/DEST="D:\Lab Data").
Function Option
  ClearErrors
  StrCpy $R7 ""
  StrCpy $R0 $CMDLINE
  StrCpy $R1 $R8
  Call Find
  ${If} $R2 < 0
    SetErrors
    Return
  ${EndIf}
  StrCpy $R6 " "
  ${If} $R2 > 0
    IntOp $R4 $R2 - 1
    StrCpy $R5 $CMDLINE 1 $R4
    ${If} $R5 == '"'
      StrCpy $R6 '"'
    ${EndIf}
  ${EndIf}
  StrLen $R4 $R8
  IntOp $R2 $R2 + $R4
  StrCpy $R7 $CMDLINE "" $R2
  StrCpy $R5 $R7 1
  ${If} $R5 == '"'
    StrCpy $R6 '"'
    StrCpy $R7 $R7 "" 1
  ${EndIf}
  StrCpy $R0 $R7
  StrCpy $R1 $R6
  Call Find
  ${If} $R2 >= 0
    StrCpy $R7 $R7 $R2
  ${EndIf}
FunctionEnd

; Writes the line $R0, the setup's name before it, to the standard handle
; $R1 (-11 output, -12 error) or, where the run has none, to the console it
; was started from.
!macro WriteLineFunction un
Function ${un}WriteLine
  System::Call 'kernel32::GetStdHandle(i R1) p .r9'
  ${If} $9 = 0
  ${OrIf} $9 = -1
    System::Call 'kernel32::AttachConsole(i -1)'
    System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0x40000000, i 3, p 0, i 3, i 0, p 0) p .r9'
  ${EndIf}
  StrCpy $R0 "CorvaneConvert setup: $R0$\r$\n"
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p 0, i 0, p 0, p 0) i .r8'
  IntOp $8 $8 - 1
  System::Call '*(&m${NSIS_MAX_STRLEN}) p .r7'
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p r7, i ${NSIS_MAX_STRLEN}, p 0, p 0)'
  System::Call 'kernel32::WriteFile(p r9, p r7, i r8, *i .r6, p 0)'
  System::Free $7
FunctionEnd
!macroend
!insertmacro WriteLineFunction ""
!insertmacro WriteLineFunction "un."

; Ends the run with the exit status on the stack's top and the text below
; it: in a silent run the text is a line on standard error, else a message
; box.
!macro FailFunction un
Function ${un}Fail
  Pop $R1
  Pop $R0
  ${If} ${Silent}
    Push $R1
    StrCpy $R1 -12
    Call ${un}WriteLine
    Pop $R1
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$R0"
  ${EndIf}
  SetErrorLevel $R1
  Quit
FunctionEnd
!macroend
!insertmacro FailFunction ""
!insertmacro FailFunction "un."

; Runs the command line $0 with $1 and a line end on its standard input
; (written through a pipe, never a file); its exit status in $2 and what it
; printed in $3.
Function ExecWithInput
  System::Call '*(i 24, i 0, p 0, i 1, i 0) p .R6'
  System::Call 'kernel32::CreatePipe(*p .R7, *p .R8, p R6, i 0)'
  System::Call 'kernel32::SetHandleInformation(p R8, i 1, i 0)'
  System::Call 'kernel32::CreateFileW(w "$PLUGINSDIR\output.txt", i 0x40000000, i 3, p R6, i 2, i 0x80, p 0) p .R9'
  System::Call '*(i 104, i 0, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0x101, &i2 0, &i2 0, i 0, p 0, p R7, p R9, p R9) p .R4'
  System::Call '*(p 0, p 0, i 0, i 0) p .R5'
  ; CREATE_NO_WINDOW; handles inherited: the pipe's read end and the file.
  System::Call 'kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 1, i 0x08000000, p 0, p 0, p R4, p R5) i .r2'
  System::Call 'kernel32::CloseHandle(p R7)'
  System::Call 'kernel32::CloseHandle(p R9)'
  ${If} $2 = 0
    System::Call 'kernel32::CloseHandle(p R8)'
    StrCpy $2 -1
    StrCpy $3 "cannot run $0"
  ${Else}
    StrCpy $R0 "$1$\r$\n"
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p 0, i 0, p 0, p 0) i .R1'
    IntOp $R1 $R1 - 1
    System::Call '*(&m${NSIS_MAX_STRLEN}) p .R2'
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p R2, i ${NSIS_MAX_STRLEN}, p 0, p 0)'
    System::Call 'kernel32::WriteFile(p R8, p R2, i R1, *i .R3, p 0)'
    System::Call 'kernel32::RtlZeroMemory(p R2, i ${NSIS_MAX_STRLEN})'
    System::Free $R2
    StrCpy $R0 ""
    System::Call 'kernel32::CloseHandle(p R8)'
    System::Call '*$R5(p .R1, p .R2)'
    System::Call 'kernel32::WaitForSingleObject(p R1, i -1)'
    System::Call 'kernel32::GetExitCodeProcess(p R1, *i .r2)'
    System::Call 'kernel32::CloseHandle(p R1)'
    System::Call 'kernel32::CloseHandle(p R2)'
    StrCpy $3 ""
    FileOpen $R1 "$PLUGINSDIR\output.txt" r
    ${DoUntil} ${Errors}
      FileRead $R1 $R2
      StrCpy $3 "$3$R2"
    ${Loop}
    FileClose $R1
  ${EndIf}
  System::Free $R4
  System::Free $R5
  System::Free $R6
FunctionEnd

; $0 as one quoted argument: in quotes, a backslash before the closing one
; doubled (D:\ stays D:\).
Function Quote
  StrCpy $R0 $0 "" -1
  ${If} $R0 == "\"
    StrCpy $0 '"$0\"'
  ${Else}
    StrCpy $0 '"$0"'
  ${EndIf}
FunctionEnd

; Stops the service (if one is installed and runs) with $ServiceControl,
; so that its program can be replaced; $ServiceRan tells whether it ran.
!macro StopServiceFunction un
Function ${un}StopService
  StrCpy $ServiceRan 0
  nsExec::ExecToStack '"$ServiceControl" service status'
  Pop $0
  Pop $1
  ${If} $0 == 0
    StrCpy $ServiceRan 1
    DetailPrint "Stopping the service CorvaneConvert"
    nsExec::ExecToStack '"$ServiceControl" service stop'
    Pop $0
    Pop $1
    ${If} $0 != 0
      Push "The service CorvaneConvert does not stop: $1"
      Push ${EXIT_SERVICE}
      Call ${un}Fail
    ${EndIf}
  ${EndIf}
FunctionEnd

; Refuses to go on while a program to be replaced or removed runs: a file
; that cannot be opened for writing is a running program. A service stopped
; for the run is started again.
Function ${un}RefuseWhileRunning
  retry:
  StrCpy $R0 ""
  ${ForEach} $R1 1 2 + 1
    StrCpy $R2 "CorvaneConvert.exe"
    ${If} $R1 = 2
      StrCpy $R2 "corvane-convert.exe"
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\bin\$R2"
      ClearErrors
      FileOpen $R3 "$INSTDIR\bin\$R2" a
      ${If} ${Errors}
        StrCpy $R0 "$R0 $R2"
      ${Else}
        FileClose $R3
      ${EndIf}
    ${EndIf}
  ${Next}
  ${If} $R0 == ""
    Return
  ${EndIf}
  ${IfNot} ${Silent}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "CorvaneConvert is running from $INSTDIR\bin ($R0 ). Close it, then press Retry." IDRETRY retry
  ${EndIf}
  ${If} $ServiceRan == 1
    nsExec::ExecToStack '"$ServiceControl" service start'
    Pop $0
    Pop $1
  ${EndIf}
  Push "CorvaneConvert is running from $INSTDIR\bin ($R0 ); close it and run this again. Nothing was changed."
  Push ${EXIT_RUNNING}
  Call ${un}Fail
FunctionEnd
!macroend
!insertmacro StopServiceFunction ""
!insertmacro StopServiceFunction "un."

; The conversion log's folder, %ProgramData%\CorvaneConvert, with an access
; list of its own in place of ProgramData's, under which every user may add
; files to a new folder (and so could make the log before the service does
; and own the lab's record): owned by Administrators, SYSTEM and
; Administrators full control, the service's account modify, Users read. A
; folder already there gets the same, passed on to what it holds.
Function SecureLogFolder
  ; The service's account: the one it is installed with now, else that of
  ; the installed service, else NetworkService, service install's own.
  ${If} $WantService == 1
    StrCpy $0 $ServiceAccount
  ${Else}
    ReadRegStr $0 HKLM "SYSTEM\CurrentControlSet\Services\CorvaneConvert" "ObjectName"
  ${EndIf}
  StrCpy $1 "NS"
  ${If} $0 == "LocalSystem"
    StrCpy $1 ""
  ${ElseIf} $0 == "NT AUTHORITY\LocalService"
  ${OrIf} $0 == "NT AUTHORITY\LOCAL SERVICE"
    StrCpy $1 "LS"
  ${ElseIf} $0 != ""
  ${AndIf} $0 != "NT AUTHORITY\NetworkService"
  ${AndIf} $0 != "NT AUTHORITY\NETWORK SERVICE"
    ; Any other account by its SID. One that cannot be looked up gets no
    ; entry: the service install then says what is wrong with it.
    StrCpy $1 ""
    System::Alloc 68
    Pop $5
    System::Call 'advapi32::LookupAccountNameW(p 0, w r0, p r5, *i 68, w .r6, *i ${NSIS_MAX_STRLEN}, *i .r7) i .r8'
    ${If} $8 <> 0
      System::Call 'advapi32::ConvertSidToStringSidW(p r5, *p .r9) i .r8'
      ${If} $8 <> 0
        System::Call 'kernel32::lstrcpynW(w .r1, p r9, i ${NSIS_MAX_STRLEN})'
        System::Call 'kernel32::LocalFree(p r9)'
      ${EndIf}
    ${EndIf}
    System::Free $5
  ${EndIf}
  StrCpy $2 "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
  ${If} $1 != ""
    StrCpy $2 "$2(A;OICI;0x1301bf;;;$1)"
  ${EndIf}
  StrCpy $2 "$2(A;OICI;FR;;;BU)"
  StrCpy $5 "$APPDATA\CorvaneConvert"
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r2, i 1, *p .r3, p 0) i .r4'
  ${If} $4 = 0
    Push "cannot make the access list of the log folder $5"
    Push ${EXIT_SERVICE}
    Call Fail
  ${EndIf}
  ; SECURITY_ATTRIBUTES, as x64 lays it out.
  System::Call '*(i 24, i 0, p r3, i 0, i 0) p .r6'
  System::Call 'kernel32::CreateDirectoryW(w r5, p r6) i .r4 ?e'
  Pop $7
  System::Free $6
  ${If} $4 = 0
    ${If} $7 <> 183
      Push "cannot make the log folder $5 (error $7)"
      Push ${EXIT_SERVICE}
      Call Fail
    ${EndIf}
    ; OWNER, DACL and PROTECTED_DACL of a file object.
    System::Call 'advapi32::GetSecurityDescriptorOwner(p r3, *p .r8, *i .r9)'
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r3, *i .r9, *p .r6, *i .r9)'
    System::Call 'advapi32::SetNamedSecurityInfoW(w r5, i 1, i 0x80000005, p r8, p 0, p r6, p 0) i .r4'
    ${If} $4 <> 0
      Push "cannot give the log folder $5 its access list (error $4)"
      Push ${EXIT_SERVICE}
      Call Fail
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r3)'
FunctionEnd

Section "CorvaneConvert (required)" SecPrograms
  SectionIn RO
  SetRegView 64
  ; The new program stops the service of an earlier install, whatever its
  ; version.
  InitPluginsDir
  SetOutPath $PLUGINSDIR
  File "/oname=service-control.exe" "${BATCH_PROGRAM}"
  StrCpy $ServiceControl "$PLUGINSDIR\service-control.exe"
  Call StopService
  Call RefuseWhileRunning

  ; The folders above $INSTDIR that this install makes, for the uninstall to
  ; remove again while they are empty.
  StrCpy $MadeFolder ""
  StrCpy $0 $INSTDIR
  ${Do}
    ${GetParent} $0 $0
    ${If} $0 == ""
    ${OrIf} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $MadeFolder $0
  ${Loop}

  SetOutPath "$INSTDIR\bin"
  File "/oname=CorvaneConvert.exe" "${GUI_PROGRAM}"
  File "/oname=corvane-convert.exe" "${BATCH_PROGRAM}"
  File "/oname=README.txt" "${README}"
  File "/oname=corvane-convert.txt" "${MANUAL}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\CorvaneConvert"
  CreateShortcut "$SMPROGRAMS\CorvaneConvert\CorvaneConvert.lnk" "$INSTDIR\bin\CorvaneConvert.exe"
  CreateShortcut "$SMPROGRAMS\CorvaneConvert\README.lnk" "$INSTDIR\bin\README.txt"
  CreateShortcut "$SMPROGRAMS\CorvaneConvert\corvane-convert manual.lnk" "$INSTDIR\bin\corvane-convert.txt"

  Call SecureLogFolder

  WriteRegStr HKLM "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  ; An upgrade keeps the record of the install that made the folders.
  ${If} $MadeFolder != ""
    WriteRegStr HKLM "${PRODUCT_KEY}" "MadeFolder" "$MadeFolder"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "CorvaneConvert ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "CorvaneConvert"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\CorvaneConvert.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://corvaneconvert.example"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Add corvane-convert to PATH" SecPath
  SetRegView 64
  ClearErrors
  ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $R6 "$R0;$INSTDIR\bin"
  ; NSIS strings end at ${NSIS_MAX_STRLEN} characters: a PATH near that
  ; length is never written back cut.
  ${If} ${Errors}
  ${OrIf} $R0 == ""
  ${OrIf} $R6 >= 1000
    DetailPrint "PATH is left as it is (too long to change here): add $INSTDIR\bin to it yourself"
  ${Else}
    StrCpy $R1 ";$INSTDIR\bin;"
    StrCpy $R0 ";$R0;"
    Call Find
    ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} $R2 = -1
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$R0;$INSTDIR\bin"
      WriteRegDWORD HKLM "${PRODUCT_KEY}" "AddedToPath" 1
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
    ${EndIf}
  ${EndIf}
SectionEnd

Section "-Service"
  ${If} $WantService == 1
    StrCpy $0 "$ServiceDest"
    Call Quote
    StrCpy $4 '"$INSTDIR\bin\corvane-convert.exe" service install --dest $0'
    ${If} $ServiceInterval != ""
      StrCpy $0 "$ServiceInterval"
      Call Quote
      StrCpy $4 "$4 --interval $0"
    ${EndIf}
    ${If} $ServiceSettle != ""
      StrCpy $0 "$ServiceSettle"
      Call Quote
      StrCpy $4 "$4 --settle $0"
    ${EndIf}
    ${If} $ServiceLog != ""
      StrCpy $0 "$ServiceLog"
      Call Quote
      StrCpy $4 "$4 --log $0"
    ${EndIf}
    ${If} $ServiceAccount != ""
      StrCpy $0 "$ServiceAccount"
      Call Quote
      StrCpy $4 "$4 --account $0"
    ${EndIf}
    StrCpy $4 "$4 --"
    ; Each folder of the list, quoted.
    StrCpy $5 "$ServiceFolders;"
    ${Do}
      StrCpy $R0 $5
      StrCpy $R1 ";"
      Call Find
      ${If} $R2 < 0
        ${Break}
      ${EndIf}
      StrCpy $0 $5 $R2
      IntOp $R2 $R2 + 1
      StrCpy $5 $5 "" $R2
      ${If} $0 != ""
        Call Quote
        StrCpy $4 "$4 $0"
      ${EndIf}
    ${Loop}
    DetailPrint "Installing the service CorvaneConvert"
    StrCpy $0 $4
    StrCpy $1 $ServicePassword
    Call ExecWithInput
    StrCpy $ServicePassword ""
    StrCpy $1 ""
    DetailPrint $3
    ${If} $2 != 0
      Push "The service CorvaneConvert could not be installed: $3"
      Push ${EXIT_SERVICE}
      Call Fail
    ${EndIf}
    StrCpy $ServiceRan 1
  ${EndIf}
  ${If} $ServiceRan == 1
    DetailPrint "Starting the service CorvaneConvert"
    nsExec::ExecToStack '"$INSTDIR\bin\corvane-convert.exe" service start'
    Pop $0
    Pop $1
    DetailPrint $1
    ${If} $0 != 0
      Push "The service CorvaneConvert does not start: $1"
      Push ${EXIT_SERVICE}
      Call Fail
    ${EndIf}
  ${EndIf}
SectionEnd

Function ServicePage
  !insertmacro MUI_HEADER_TEXT "Watch service" "Convert reports as they appear, with nobody logged on."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateCheckbox} 0 0 100% 12u "Run the watch as the Windows service CorvaneConvert (starts at boot)"
  Pop $Field.Want
  ${If} $WantService == 1
    ${NSD_Check} $Field.Want
  ${EndIf}
  ${NSD_CreateLabel} 0 18u 100% 10u "Folders to watch, separated by ; (shares as \\server\share\...):"
  Pop $0
  ${NSD_CreateText} 0 29u 100% 12u "$ServiceFolders"
  Pop $Field.Folders
  ${NSD_CreateLabel} 0 46u 100% 10u "Destination folder of the data files:"
  Pop $0
  ${NSD_CreateText} 0 57u 100% 12u "$ServiceDest"
  Pop $Field.Dest
  ${NSD_CreateLabel} 0 74u 100% 10u "Account (DOMAIN\NAME; empty for NT AUTHORITY\NetworkService):"
  Pop $0
  ${NSD_CreateText} 0 85u 100% 12u "$ServiceAccount"
  Pop $Field.Account
  ${NSD_CreateLabel} 0 102u 100% 10u "Its password:"
  Pop $0
  ${NSD_CreatePassword} 0 113u 100% 12u ""
  Pop $Field.Password
  nsDialogs::Show
FunctionEnd

Function ServicePageLeave
  ${NSD_GetState} $Field.Want $0
  ${NSD_GetText} $Field.Folders $ServiceFolders
  ${NSD_GetText} $Field.Dest $ServiceDest
  ${NSD_GetText} $Field.Account $ServiceAccount
  ${NSD_GetText} $Field.Password $ServicePassword
  StrCpy $WantService 0
  ${If} $0 == ${BST_CHECKED}
    ${If} $ServiceFolders == ""
    ${OrIf} $ServiceDest == ""
      MessageBox MB_OK|MB_ICONEXCLAMATION "The service needs the folders to watch and a destination folder."
      Abort
    ${EndIf}
    StrCpy $WantService 1
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  ; The folder in quotes, which NSIS itself passes over, taken all the same:
  ; whole ("/D=C:\Lab Tools\CorvaneConvert", as PowerShell and most programs
  ; quote an argument with spaces) or after the = sign (/D="C:\...").
  StrCpy $R0 $CMDLINE
  StrCpy $R1 '"/D='
  Call Find
  ${If} $R2 < 0
    StrCpy $R1 '/D="'
    Call Find
  ${EndIf}
  ${If} $R2 >= 0
    IntOp $R2 $R2 + 4
    StrCpy $R0 $CMDLINE "" $R2
    StrCpy $R1 '"'
    Call Find
    StrCpy $INSTDIR $R0 $R2
    ; Without its closing quote, or not from a drive or a share's root, it
    ; is not the folder meant.
    StrCpy $R3 $INSTDIR 2 1
    StrCpy $R4 $INSTDIR 2
    StrCpy $R5 0
    ${If} $R3 == ":\"
    ${OrIf} $R4 == "\\"
      StrCpy $R5 1
    ${EndIf}
    ${If} $R2 < 0
    ${OrIf} $R5 = 0
      Push "/D= needs the full path of the installation folder, such as /D=C:\Lab Tools\CorvaneConvert, not $R0"
      Push ${EXIT_USAGE}
      Call Fail
    ${EndIf}
  ${EndIf}
  !macro Switch name var
    StrCpy $R8 "${name}"
    Call Option
    StrCpy ${var} $R7
  !macroend
  !insertmacro Switch "/WATCH=" $ServiceFolders
  ${IfNot} ${Errors}
    StrCpy $WantService 1
  ${EndIf}
  !insertmacro Switch "/DEST=" $ServiceDest
  !insertmacro Switch "/INTERVAL=" $ServiceInterval
  !insertmacro Switch "/SETTLE=" $ServiceSettle
  !insertmacro Switch "/LOG=" $ServiceLog
  !insertmacro Switch "/ACCOUNT=" $ServiceAccount
  StrCpy $R0 "$CMDLINE "
  StrCpy $R1 "/NOPATH "
  Call Find
  ${If} $R2 >= 0
    SectionSetFlags ${SecPath} 0
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $WantService == 1
    ${If} $ServiceDest == ""
    ${OrIf} $ServiceFolders == ""
      Push "/WATCH= needs the folders to watch and /DEST= the destination folder"
      Push ${EXIT_USAGE}
      Call Fail
    ${EndIf}
    ; The password of an account other than the built-in ones comes from
    ; standard input, never from the command line.
    ${If} $ServiceAccount != ""
    ${AndIf} $ServiceAccount != "LocalSystem"
    ${AndIf} $ServiceAccount != "NT AUTHORITY\LocalService"
    ${AndIf} $ServiceAccount != "NT AUTHORITY\NetworkService"
      System::Call 'kernel32::GetStdHandle(i -10) p .r0'
      System::Call '*(&m${NSIS_MAX_STRLEN}) p .r1'
      System::Call 'kernel32::ReadFile(p r0, p r1, i ${NSIS_MAX_STRLEN}, *i .r2, p 0) i .r3'
      ${If} $3 = 0
      ${OrIf} $2 = 0
        System::Free $1
        Push "/ACCOUNT=$ServiceAccount needs its password on standard input"
        Push ${EXIT_USAGE}
        Call Fail
      ${EndIf}
      System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p r1, i r2, w .s, i ${NSIS_MAX_STRLEN})'
      Pop $ServicePassword
      System::Call 'kernel32::RtlZeroMemory(p r1, i ${NSIS_MAX_STRLEN})'
      System::Free $1
      ; The first line.
      StrCpy $R0 $ServicePassword
      StrCpy $R1 "$\n"
      Call Find
      ${If} $R2 >= 0
        StrCpy $ServicePassword $ServicePassword $R2
      ${EndIf}
      StrCpy $R0 $ServicePassword "" -1
      ${If} $R0 == "$\r"
        StrCpy $ServicePassword $ServicePassword -1
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  StrCpy $ServiceControl "$INSTDIR\bin\corvane-convert.exe"
  ${If} ${FileExists} $ServiceControl
    Call un.StopService
  ${EndIf}
  Call un.RefuseWhileRunning
  ${If} ${FileExists} $ServiceControl
    nsExec::ExecToStack '"$ServiceControl" service remove'
    Pop $0
    Pop $1
    DetailPrint $1
    ; 4: no service was installed.
    ${If} $0 != 0
    ${AndIf} $0 != 4
      Push "The service CorvaneConvert could not be removed: $1"
      Push ${EXIT_SERVICE}
      Call un.Fail
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\bin\CorvaneConvert.exe"
  Delete "$INSTDIR\bin\corvane-convert.exe"
  Delete "$INSTDIR\bin\README.txt"
  Delete "$INSTDIR\bin\corvane-convert.txt"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The folders above it that the install made, while they are empty.
  ReadRegStr $0 HKLM "${PRODUCT_KEY}" "MadeFolder"
  StrLen $1 "$0\"
  StrCpy $2 $INSTDIR $1
  ${If} $0 != ""
  ${AndIf} $2 == "$0\"
    StrCpy $3 $INSTDIR
    ${Do}
      ${GetParent} $3 $3
      RMDir $3
    ${LoopUntil} $3 == $0
  ${EndIf}
  SetShellVarContext all
  Delete "$SMPROGRAMS\CorvaneConvert\CorvaneConvert.lnk"
  Delete "$SMPROGRAMS\CorvaneConvert\README.lnk"
  Delete "$SMPROGRAMS\CorvaneConvert\corvane-convert manual.lnk"
  RMDir "$SMPROGRAMS\CorvaneConvert"

  ReadRegDWORD $0 HKLM "${PRODUCT_KEY}" "AddedToPath"
  ${If} $0 = 1
    ClearErrors
    ReadRegStr $R9 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${IfNot} ${Errors}
      StrCpy $R0 "$R9;"
      StrCpy $R1 ";$INSTDIR\bin;"
      Call un.Find
      ${If} $R2 >= 0
        StrCpy $R5 $R9 $R2
        StrLen $R3 $R1
        IntOp $R2 $R2 + $R3
        IntOp $R2 $R2 - 1
        StrCpy $R6 $R9 "" $R2
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$R5$R6"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"

  ; The conversion log is the lab's record: it stays, and the uninstall
  ; says so last.
  SetShellVarContext all
  ${If} ${FileExists} "$APPDATA\CorvaneConvert\conversions.jsonl"
    StrCpy $R0 "the uninstall keeps the conversion log $APPDATA\CorvaneConvert\conversions.jsonl, the lab's record of its conversions; delete it when it is no longer needed"
    DetailPrint $R0
    ${If} ${Silent}
      StrCpy $R1 -11
      Call un.WriteLine
    ${Else}
      MessageBox MB_OK|MB_ICONINFORMATION "CorvaneConvert: $R0."
    ${EndIf}
  ${EndIf}
  RMDir "$APPDATA\CorvaneConvert"
SectionEnd
