#pragma once
// The start of the web posting code, the last step of SnapquilModule.Init: the consumer key and
// secret, the upload key and the service addresses from the installation's settings, the HTTP
// defaults (CA file, time-outs, debug log switch), then the proxy file, the accounts file of
// "SnapquilVaxil" and its current account into the OAuth client.
namespace SnapquilModule {

void InitWeb();

}  // namespace SnapquilModule
