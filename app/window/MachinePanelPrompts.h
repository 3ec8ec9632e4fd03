#pragma once

// Makes the program's name prompts the ones the libraries ask through: the
// controller file name of uploads and the art library's name prompt.
void InstallNamePrompts();
// Puts the libraries' plain prompts back.
void RemoveNamePrompts();
