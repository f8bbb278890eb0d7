# The zip of the programs for Windows (make windows-package): the three programs, stripped,
# with the README, the licence and the examples, in build/windows/zask-VERSION-windows-x64.zip.
# cmake writes the zip itself, so no zip program is needed.
set(zask_package zask-${PROJECT_VERSION}-windows-x64)
set(zask_stage ${PROJECT_BINARY_DIR}/package/${zask_package})
set(zask_zip ${PROJECT_BINARY_DIR}/${zask_package}.zip)
set(zask_examples examples/tag.lin examples/timed.msg examples/zaskline.add examples/zaskline.lin
                  examples/zasktag.ini examples/golded.cmd examples/msged.cmd)
list(TRANSFORM zask_examples PREPEND ${PROJECT_SOURCE_DIR}/)

add_custom_command(OUTPUT ${zask_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zask_stage} ${zask_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zask_stage}/examples
  COMMAND ${CMAKE_STRIP} -o ${zask_stage}/zasktag.exe $<TARGET_FILE:zasktag>
  COMMAND ${CMAKE_STRIP} -o ${zask_stage}/zaskline.exe $<TARGET_FILE:zaskline>
  COMMAND ${CMAKE_STRIP} -o ${zask_stage}/zaskcfg.exe $<TARGET_FILE:zaskcfg>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${zask_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${zask_examples} ${zask_stage}/examples
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${zask_zip} --format=zip ${zask_package}
  DEPENDS zasktag zaskline zaskcfg ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${zask_examples}
  VERBATIM)
add_custom_target(windows_package DEPENDS ${zask_zip})
