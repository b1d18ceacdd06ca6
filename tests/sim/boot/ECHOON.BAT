REM Start-up of the test PC

echo Starting korvane
C:\6X86\KORVANE.EXE -c
echo.
echo
PATH
PATH=c:\6x86;C:\DOS
path
lumiket -s
@echo off
echo
echo   two blanks kept
echo.off
ECHO ON
   echo %COMSPEC% 100%% %UNSET%done %1
