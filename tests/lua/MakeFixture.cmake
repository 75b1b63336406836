# The Lua tests' package: built-in scripts in the package's Resources folder, newer ones in the
# data folder's update folder, and one damaged script file.
file(REMOVE_RECURSE ${OUT})
set(update ${OUT}/data/616e64726f6964)
execute_process(COMMAND ${REDOUBT} pack-scripts ${SOURCE}/builtin ${OUT}/built --resources ${OUT}/package/Resources
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "packing the built-in scripts failed")
endif()
execute_process(COMMAND ${REDOUBT} pack-scripts ${SOURCE}/update ${update} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "packing the update scripts failed")
endif()
file(MAKE_DIRECTORY ${OUT}/package/StreamingAssets)
# "broken": a script file that does not decipher into a gzip stream.
file(WRITE ${update}/62726f6b656e.bytes "this is not a packed script")
# Assets for the engine's asset classes: one built-in text resource, and a bundle of every file in
# assets/ (a text, a picture, a sprite, an atlas, a material, a shader, a template) under a fixed name.
file(COPY ${SOURCE}/assets/greeting.txt DESTINATION ${OUT}/package/Resources/EngineAssets)
file(GLOB assets ${SOURCE}/assets/*)
execute_process(COMMAND ${REDOUBT} bundle engineassets ${assets} --out ${OUT}/bundles RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the test bundle failed")
endif()
file(GLOB built ${OUT}/bundles/*.ab)
file(RENAME ${built} ${OUT}/package/StreamingAssets/engineassets.ab)
