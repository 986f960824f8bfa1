; The Windows installer: a per-user install into Local AppData\Programs, no
; administrator rights, a Start-menu entry and an uninstaller listed under
; Settings > Apps. "/S" installs silently; "/passive" shows the progress and
; asks nothing (how updates run it). scripts/windows-installer builds it and
; defines VERSION, PAYLOAD (the program folder), ICON, PAYLOAD_REMOVAL (the
; uninstaller's list of the payload's files and folders) and OUTFILE.

; A 64-bit installer for the 64-bit program; it also runs where 32-bit
; Windows programs cannot.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APP_NAME "Sondrel"
!define APP_ID "app.sondrel.Sondrel"
!define PUBLISHER "Sondrel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "$SMPROGRAMS\${APP_NAME}.lnk"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP_NAME} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\sondrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${APP_NAME}"

Var passive

!define MUI_PAGE_CUSTOMFUNCTION_PRE skipWhenPassive
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE skipWhenPassive
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
  StrCpy $passive "0"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/passive" $1
  ${IfNot} ${Errors}
    StrCpy $passive "1"
    ; The progress closes by itself: an update goes on to start the new version.
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function skipWhenPassive
  ${If} $passive == "1"
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}/*"
  File "/oname=sondrel.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\sondrel.exe" "" "$INSTDIR\sondrel.ico" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sondrel.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Only what the installer put there goes: the folder may have been chosen
; with /D and hold the user's own files, and the settings, the history and
; the music live elsewhere (AppData and the Music folder) and stay.
Section "Uninstall"
  Delete "${SHORTCUT}"
  !include "${PAYLOAD_REMOVAL}"
  Delete "$INSTDIR\sondrel.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
