@echo off
SET BLASTER=A220 I5 D1 H5 P330 T6
SET SOUND=C:\PROGRA~1\CREATIVE\CTSND
LH C:\WINDOWS\COMMAND\MSCDEX.EXE /D:MSCD001 /M:12

rem - By Windows Setup - C:\WINDOWS\COMMAND\MSCDEX.EXE /D:MSCD001
mode con codepage prepare=((850) C:\WINDOWS\COMMAND\ega.cpi)
mode con codepage select=850
keyb gr,,C:\WINDOWS\COMMAND\keyboard.sys

REM ** korvane call ** DO NOT EDIT OR REMOVE THIS OR FOLLOWING LINE!
c:\6x86\Korvane.EXE
C:\6x86\lumiket -s
   
loadhigh c:\windows\command\doskey.com