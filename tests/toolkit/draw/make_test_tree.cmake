# Builds the tree of the unpacking tests in ZV_TREE: nested folders, an empty
# file and an empty folder (git holds neither of the last two).
file(GLOB old "${ZV_TREE}/*")
if(old)
  file(REMOVE_RECURSE ${old})  # the folder itself is the packer's working folder
endif()
file(MAKE_DIRECTORY "${ZV_TREE}/emptydir" "${ZV_TREE}/nested/level1/level2")
file(WRITE "${ZV_TREE}/top.txt" "top level\n")
file(WRITE "${ZV_TREE}/empty.txt" "")
file(WRITE "${ZV_TREE}/nested/level1/level2/deep.txt" "three folders down\n")
file(WRITE "${ZV_TREE}/common/xml_messagebox.xml" "<Window size=\"10,10\"/>")
set(rows "")
foreach(i RANGE 1 4000)
  string(APPEND rows "row ${i}\n")
endforeach()
file(WRITE "${ZV_TREE}/nested/level1/rows.txt" "${rows}")
