// What a wall costs a bullet, by material number: shared so the client's replay of a shot
// pierces the same walls as the server's.
#pragma once

typedef struct
{
    int resistance;
    int thicknessScale;
} vkr_pierceMaterial_t;

extern const vkr_pierceMaterial_t vkrPierceTable[37];
