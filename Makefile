# Les deux commandes du README : `make run` et `make test`.
.PHONY: run test build

build:
	@test -f build/CMakeCache.txt || cmake --preset default
	cmake --build --preset default

# Le dossier de travail run/ est préparé depuis l'exemple la première fois
# seulement : les lancements suivants gardent ce que les précédents ont sauvé.
run: build
	@test -d run/donnee || { mkdir -p run && cp -R exemple/donnee run/donnee; }
	cd run && ../build/magasin

test: build
	ctest --preset default

# Campagne de fuzzing AFL++, hors des tests : make fuzz [SECONDES=600] [COEURS=4].
.PHONY: fuzz
SECONDES ?= 120
COEURS ?= 1
fuzz:
	bash tests/fuzz/lancer $(SECONDES) $(COEURS)
