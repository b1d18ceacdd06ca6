@echo off
echo LF line ends
echo a CR aloneecho ends a line
C:\6X86\LUMIKET.EXE -s
echo after the end of the file
