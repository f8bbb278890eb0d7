# The date of this release, for the manual pages and the package's changelog:
# SOURCE_DATE_EPOCH when it is set, else the time of the last commit, else now. So a
# build of one commit gets the same date every time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE zask_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE zask_git_status ERROR_QUIET)
    if(zask_git_status EQUAL 0 AND zask_commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${zask_commit_time})
    endif()
  endif()
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH.
string(TIMESTAMP ZASK_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ZASK_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
