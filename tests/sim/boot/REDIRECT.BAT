@echo off
C:\6X86\KORVANE.EXE -p -j > C:\BOOT.LOG
C:\6X86\LUMIKET.EXE -s >>C:\BOOT.LOG
echo Boot done>>c:\boot.log
echo to nowhere > NUL
echo on the screen > CON
C:\6X86\LUMIKET.EXE > C:\NODIR\LUMIKET.LOG
echo lost > C:\NODIR\X.TXT
echo >
