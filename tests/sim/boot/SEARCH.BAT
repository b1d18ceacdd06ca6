@echo off
PATH C:\DOS;C:\DRIVERS\6X86
korvane -p -j
lumiket -s
6X86\KORVANE.EXE -p -j
PATH ;
path
lumiket
SET PATH=C:\6X86
path
lumiket
lumiket.exe
C:\6X86\PALVERN.EXE
C:\6X86\KORVANE -v | MORE
C:\NODIR\LUMIKET.EXE -s
Q:\KORVANE.EXE
