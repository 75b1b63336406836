return { name = "login", release = RELEASE }
