@echo off
goto Start
echo never shown
:start
:: a comment, never shown
echo at start
GOTO :configuration
echo never shown either
   :CONFIGUR
echo eight letters are enough
goto end
:end
echo at the end
goto nowhere
echo after the missing label
:nowhere2
