@echo off
rem The editor for msged on Windows: your editor on the message, then zasktag and
rem zaskline on it. Name this file as msged's editor. The pickers read zasktag.ini
rem and the lists from the folder ZASK_HOME (%USERPROFILE%\zask).
setlocal
set "message=%~f1"
if not defined EDITOR set "EDITOR=notepad"
%EDITOR% "%message%" || exit /b 1
if not defined ZASK_HOME set "ZASK_HOME=%USERPROFILE%\zask"
cd /d "%ZASK_HOME%" || exit /b 1
zasktag --message "%message%"
zaskline --message "%message%"
