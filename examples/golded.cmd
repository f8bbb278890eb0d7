@echo off
rem Runs a picker on the message GoldED+ is editing, on Windows. In its configuration:
rem   EXTERNUTIL 1 golded.cmd zasktag @file
rem   EXTERNUTIL 2 golded.cmd zaskline @file
rem The pickers read zasktag.ini and the lists from the folder ZASK_HOME
rem (%USERPROFILE%\zask).
setlocal
set "message=%~f2"
if not defined ZASK_HOME set "ZASK_HOME=%USERPROFILE%\zask"
cd /d "%ZASK_HOME%" || exit /b 1
%1 --message "%message%"
