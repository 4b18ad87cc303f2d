; The Windows installer of Kinfolio, built on Linux with makensis (packaging/windows/CMakeLists.txt
; passes the defines): installs into Program Files, adds a Start-menu entry and an uninstaller
; registered with Windows. The uninstaller removes exactly the files it installed and leaves the
; user's settings (HKCU\Software\Quillmere Software\Kinfolio) alone.
;
;   makensis -DVERSION=0.1 -DSTAGE=<folder holding kinfolio.exe and fonts\> -DOUTFILE=<setup.exe> kinfolio.nsi

; A 64-bit installer: it runs where the 64-bit program runs, without 32-bit support (Wine's
; wine32 included).
Target amd64-unicode
SetCompressor /SOLID lzma

!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Kinfolio"
!define PUBLISHER "Quillmere Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kinfolio"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ; A 64-bit program: its registry view and folders are the 64-bit ones.
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Kinfolio"
  SetOutPath "$INSTDIR"
  File "${STAGE}/kinfolio.exe"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}/fonts/tahoma.ttf"
  File "${STAGE}/fonts/tahomabd.ttf"
  File "${STAGE}/fonts/ms_sans_serif.ttf"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kinfolio.exe"

  ; Add/Remove Programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kinfolio.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\fonts\tahoma.ttf"
  Delete "$INSTDIR\fonts\tahomabd.ttf"
  Delete "$INSTDIR\fonts\ms_sans_serif.ttf"
  RMDir "$INSTDIR\fonts"
  Delete "$INSTDIR\kinfolio.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: nothing the user put there goes with it.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
