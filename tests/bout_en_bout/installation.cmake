# L'installation que décrit le README : cmake --install dans un préfixe neuf,
# puis une visite du programme installé sur les données installées.
# Variables : ARBRE (dossier de construction), SOURCES, TRAVAIL (dossier jetable).
function(comparer attendu obtenu)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${attendu}" "${obtenu}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${obtenu} diffère de ${attendu}")
  endif()
endfunction()

# Les droits d'un fichier, en octal (644).
function(verifierDroits fichier attendus)
  execute_process(COMMAND stat -c %a "${fichier}" OUTPUT_VARIABLE droits
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT droits STREQUAL attendus)
    message(FATAL_ERROR "${fichier} : droits ${droits} au lieu de ${attendus}")
  endif()
endfunction()

set(prefixe "${TRAVAIL}/prefixe")
file(REMOVE_RECURSE "${TRAVAIL}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${ARBRE}" --prefix "${prefixe}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cmake --install a échoué : ${statut}")
endif()

# Rien d'autre que les deux programmes et les données d'exemple.
file(GLOB_RECURSE installes RELATIVE "${prefixe}" "${prefixe}/*")
list(SORT installes)
set(attendus bin/magasin bin/magasin-admin share/magasin/donnee/articles.txt
             share/magasin/donnee/client.txt share/magasin/donnee/mdp.txt)
if(NOT installes STREQUAL attendus)
  message(FATAL_ERROR "installés : ${installes}")
endif()
foreach(nom articles.txt client.txt mdp.txt)
  comparer("${SOURCES}/exemple/donnee/${nom}" "${prefixe}/share/magasin/donnee/${nom}")
endforeach()

# Le mot de passe n'est lisible que par son propriétaire, installé puis copié
# comme le dit le README.
verifierDroits("${prefixe}/share/magasin/donnee/mdp.txt" 600)
file(MAKE_DIRECTORY "${TRAVAIL}/magasin")
execute_process(COMMAND cp -R "${prefixe}/share/magasin/donnee" "${TRAVAIL}/magasin/"
                RESULT_VARIABLE statut)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cp -R a échoué : ${statut}")
endif()
verifierDroits("${TRAVAIL}/magasin/donnee/mdp.txt" 600)

# Le client 2 de l'exemple, sans budget, quitte aussitôt : le registre est relu
# puis réécrit tel quel.
file(WRITE "${TRAVAIL}/entree.txt" "2\n2\n0\n1\n1\n9\n")
execute_process(COMMAND "${prefixe}/bin/magasin" WORKING_DIRECTORY "${TRAVAIL}/magasin"
                INPUT_FILE "${TRAVAIL}/entree.txt" OUTPUT_VARIABLE sortie
                ERROR_VARIABLE erreur RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT erreur STREQUAL "" OR NOT sortie MATCHES "Au revoir !\n$")
  message(FATAL_ERROR "statut ${statut}, erreur « ${erreur} », sortie :\n${sortie}")
endif()
comparer("${SOURCES}/exemple/donnee/client.txt" "${TRAVAIL}/magasin/donnee/client.txt")

# magasin-admin installé porte les données d'exemple en lui : creer --exemple
# les écrit loin des sources, le mot de passe d'exemple redonné.
file(MAKE_DIRECTORY "${TRAVAIL}/neuf")
file(WRITE "${TRAVAIL}/mdp.txt" "patron\npatron\n3\n")
execute_process(COMMAND "${prefixe}/bin/magasin-admin" -C "${TRAVAIL}/neuf" creer --exemple
                INPUT_FILE "${TRAVAIL}/mdp.txt" OUTPUT_QUIET ERROR_VARIABLE erreur
                RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT erreur STREQUAL "")
  message(FATAL_ERROR "magasin-admin creer --exemple : statut ${statut}, erreur « ${erreur} »")
endif()
foreach(nom articles.txt client.txt mdp.txt)
  comparer("${SOURCES}/exemple/donnee/${nom}" "${TRAVAIL}/neuf/donnee/${nom}")
endforeach()
verifierDroits("${TRAVAIL}/neuf/donnee/mdp.txt" 600)
