{"name": "UI/EngineAssetsTest"}
